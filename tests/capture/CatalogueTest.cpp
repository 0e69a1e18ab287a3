// The camera catalogue against the fake cameras: list texts, entries, lookups and the
// subtype table.
#include <gtest/gtest.h>

#include <QComboBox>

#include "CaptureGraph.h"
#include "FakeCameras.h"
#include "VideoSubtypes.h"
#include "untUSBCamera.h"

namespace vistrel {
namespace {

using testing::DefaultFakeCameras;
using testing::FakeCamera;
using testing::SetFakeCameras;

// Every test starts and ends with the four default fake cameras, so a test that sets its own list
// cannot leak it into the next.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { SetFakeCameras(DefaultFakeCameras()); }
    void TearDown() override { SetFakeCameras(DefaultFakeCameras()); }
};

// Collects the item texts in order so a whole list compares in one EXPECT.
QStringList Texts(const QComboBox& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i) texts << list.itemText(i);
    return texts;
}

// Ordinals count per exact name: the three "USB Camera" entries get 0, 1 and 2, shown as "(2)" and
// "(3)" from ordinal 1 up, while "Lens Station" starts again at 0.
TEST_F(CatalogueTest, CamerasListedInMonitorOrderWithSameNameOrdinals) {
    QComboBox list;
    // An editable list with "None" typed in shows that listing selects no item and keeps the edit
    // text.
    list.setEditable(true);
    list.setEditText("None");
    ListVideoDevices(list);

    EXPECT_EQ(Texts(list), (QStringList{"USB Camera", "USB Camera(2)", "USB Camera(3)", "Lens Station"}));
    const int expectedOrdinals[] = {0, 1, 2, 0};
    for (int i = 0; i < list.count(); ++i) {
        const auto entry = list.itemData(i).value<TVideoDeviceEntry>();
        EXPECT_EQ(entry.SameNameIndex, expectedOrdinals[i]) << i;
        EXPECT_EQ(entry.Name, i < 3 ? QByteArray("USB Camera") : QByteArray("Lens Station"));
    }
    EXPECT_EQ(list.currentIndex(), -1);
    EXPECT_EQ(list.currentText(), "None");
}

TEST_F(CatalogueTest, NoCameraLeavesTheListAsItWas) {
    QComboBox list;
    list.addItem("kept");
    // With no device at all, ListVideoDevices returns before clearing, so the old item stays.
    SetFakeCameras({});
    ListVideoDevices(list);
    EXPECT_EQ(Texts(list), QStringList{"kept"});
}

TEST_F(CatalogueTest, RelistingReplacesTheItems) {
    QComboBox list;
    ListVideoDevices(list);
    // The second listing clears the four earlier items before adding the single new one.
    SetFakeCameras({{"Only One", DefaultFakeCameras()[3].Caps, 0x102030, -1}});
    ListVideoDevices(list);
    EXPECT_EQ(Texts(list), QStringList{"Only One"});
}

TEST_F(CatalogueTest, FormatTextsOnePerCapsStructureInOrder) {
    QComboBox list;
    // One item per caps structure, in caps order; for the second "USB Camera" (ordinal 1) a size
    // range is shown at its largest size, and no item is selected.
    ASSERT_TRUE(ListVideoFormats("USB Camera", 1, list));
    EXPECT_EQ(Texts(list), (QStringList{QString::fromUtf8(" 640× 480(YUY2)"), QString::fromUtf8("1920×1080(MJPG)"),
                                        QString::fromUtf8("1280× 720(NV12)"), QString::fromUtf8("1920×1080(H264)"),
                                        QString::fromUtf8("1280× 720(YUY2)"),  // the range: its largest size
                                        QString::fromUtf8(" 320× 240(RGB32)")}));
    // The item data holds the numbers and the subtype name, not just the display text.
    const auto mjpg = list.itemData(1).value<TVideoFormatEntry>();
    EXPECT_EQ(mjpg.Width, 1920);
    EXPECT_EQ(mjpg.Height, 1080);
    EXPECT_EQ(mjpg.SubtypeName, "MJPG");
    EXPECT_EQ(list.currentIndex(), -1);
}

TEST_F(CatalogueTest, FormatsOfAnotherCameraReplaceTheList) {
    QComboBox list;
    ASSERT_TRUE(ListVideoFormats("USB Camera", 0, list));
    // The second call clears the first camera's formats before filling.
    ASSERT_TRUE(ListVideoFormats("Lens Station", 0, list));
    EXPECT_EQ(Texts(list), (QStringList{QString::fromUtf8("1280× 720(MJPG)"), QString::fromUtf8(" 640× 480(YUY2)")}));
}

TEST_F(CatalogueTest, UnknownDeviceOrOrdinalLeavesTheFormatListUnchanged) {
    QComboBox list;
    list.addItem("kept");
    // Ordinal 3 is past the three "USB Camera" devices; every failure here returns false and
    // leaves the list untouched.
    EXPECT_FALSE(ListVideoFormats("USB Camera", 3, list));
    EXPECT_FALSE(ListVideoFormats("usb camera", 0, list));  // letter case counts
    EXPECT_FALSE(ListVideoFormats("Nothing", 0, list));
    EXPECT_EQ(Texts(list), QStringList{"kept"});
}

TEST_F(CatalogueTest, DeviceWithoutDefiniteCapsEmptiesTheFormatList) {
    // Unlike an unknown device, a known device whose caps are "ANY" empties the list and still
    // returns false.
    SetFakeCameras({{"Capless", "ANY", 0, -1}});
    QComboBox list;
    list.addItem("old");
    EXPECT_FALSE(ListVideoFormats("Capless", 0, list));
    EXPECT_EQ(list.count(), 0);
}

TEST(FormatItemText, PadsEachNumberToFourCharacters) {
    // Each number is right-aligned to four characters; a wider number such as 12345 is not cut,
    // and the separator sits at index 4.
    EXPECT_EQ(FormatItemText(640, 480, "YUY2"), QString::fromUtf8(" 640× 480(YUY2)"));
    EXPECT_EQ(FormatItemText(1920, 1080, "MJPG"), QString::fromUtf8("1920×1080(MJPG)"));
    EXPECT_EQ(FormatItemText(12345, 7, ""), QString::fromUtf8("12345×   7()"));
    EXPECT_EQ(FormatItemText(640, 480, "x").at(4), QChar(0x00D7));
}

TEST(DeviceNameKey, CutsAt255BytesOnACharacterBoundary) {
    // Cuts to at most 255 bytes without splitting a UTF-8 sequence: 254 bytes plus a 2-byte
    // character would make 256, so the character is dropped whole, while 100 three-byte characters
    // (300 bytes) cut to 85 characters, exactly 255 bytes.
    EXPECT_EQ(DeviceNameKey(QByteArray(300, 'a')).size(), 255);
    // 254 ASCII bytes and a two-byte character: the character does not fit and goes whole.
    EXPECT_EQ(DeviceNameKey(QByteArray(254, 'a') + QByteArray("\xC3\xA9")), QByteArray(254, 'a'));
    const QByteArray chinese = QString(100, QChar(0x76F8)).toUtf8();  // 3 bytes each
    EXPECT_EQ(DeviceNameKey(chinese).size(), 255);
    EXPECT_EQ(DeviceNameKey("Cam"), QByteArray("Cam"));
}

TEST_F(CatalogueTest, LongNamesShareTheirCutAndTheOrdinalStillFindsEachDevice) {
    const std::string stem(260, 'L');
    const std::string caps = DefaultFakeCameras()[3].Caps;
    // Both names exceed 255 bytes and share their first 260 characters, so their cut keys are
    // equal and the catalogue counts them as one name.
    SetFakeCameras({{stem + "-first", caps, 0x111111, -1}, {stem + "-second", caps, 0x222222, -1}});
    QComboBox list;
    ListVideoDevices(list);
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.itemText(0), QString::fromStdString(stem + "-first"));
    // The item shows the full display name, but the second device still gets "(2)" because
    // ordinals follow the shared key.
    EXPECT_EQ(list.itemText(1), QString::fromStdString(stem + "-second") + "(2)");
    for (int i = 0; i < 2; ++i) {
        const auto entry = list.itemData(i).value<TVideoDeviceEntry>();
        EXPECT_EQ(entry.SameNameIndex, i);
        // The cut key with its ordinal is enough to find each device again.
        auto device = FindVideoDevice(entry.Name, entry.SameNameIndex);
        ASSERT_TRUE(device);
        // The display name is a newly allocated string, freed with g_free once compared.
        gchar* name = gst_device_get_display_name(device.get());
        EXPECT_EQ(std::string(name), stem + (i == 0 ? "-first" : "-second"));
        g_free(name);
    }
}

TEST_F(CatalogueTest, NamesDifferingInCaseAreDifferentDevices) {
    const std::string caps = DefaultFakeCameras()[3].Caps;
    // "Cam" and "CAM" count separately, so the second "Cam" gets ordinal 1 even though "CAM" sits
    // between them.
    SetFakeCameras({{"Cam", caps, 1, -1}, {"CAM", caps, 2, -1}, {"Cam", caps, 3, -1}});
    QComboBox list;
    ListVideoDevices(list);
    EXPECT_EQ(Texts(list), (QStringList{"Cam", "CAM", "Cam(2)"}));
    EXPECT_EQ(list.itemData(2).value<TVideoDeviceEntry>().SameNameIndex, 1);
}

TEST_F(CatalogueTest, FindVideoDeviceSeesTheDevicesOfTheMomentAndCountsOrdinals) {
    // Ordinal 2 is the third "USB Camera"; 3 and -1 are out of range and find nothing.
    EXPECT_TRUE(FindVideoDevice("USB Camera", 2));
    EXPECT_FALSE(FindVideoDevice("USB Camera", 3));
    EXPECT_FALSE(FindVideoDevice("USB Camera", -1));
    // FindVideoDevice enumerates at each call, so a device list changed in between is seen at
    // once.
    SetFakeCameras({{"Plugged Later", DefaultFakeCameras()[3].Caps, 0, -1}});
    EXPECT_TRUE(FindVideoDevice("Plugged Later", 0));
    EXPECT_FALSE(FindVideoDevice("USB Camera", 0));
}

// --- the subtype table ---

TEST(VideoSubtypeTable, HasThe36RowsInOrder) {
    // Positions are checked, not only contents, because lookups depend on row order: NameToSubtype
    // falls back to row 0.
    const auto& table = VideoSubtypeTable();
    ASSERT_EQ(table.size(), 36u);
    EXPECT_STREQ(table[0].Name, "CLPL");
    EXPECT_EQ(table[0].Subtype.ToString(), "{4C504C43-0000-0010-8000-00AA00389B71}");
    EXPECT_STREQ(table[6].Name, "YUY2");
    EXPECT_EQ(table[6].Subtype.ToString(), "{32595559-0000-0010-8000-00AA00389B71}");
    EXPECT_STREQ(table[19].Name, "Plum");
    EXPECT_STREQ(table[28].Name, "RGB24");
    EXPECT_EQ(table[28].Subtype.ToString(), "{E436EB7D-524F-11CE-9F53-0020AF0BA770}");
    EXPECT_STREQ(table[30].Name, "ARGB1555");
    EXPECT_EQ(table[30].Subtype.ToString(), "{297C55AF-E209-4CB3-B757-C76D6B9C88A8}");
    EXPECT_STREQ(table[32].Name, "ARGB32");
    EXPECT_EQ(table[32].Subtype.ToString(), "{773C9AC0-3274-11D0-B724-00AA006C1A01}");
    EXPECT_STREQ(table[35].Name, "IA44");
    EXPECT_EQ(table[35].Subtype.ToString(), "{34344149-0000-0010-8000-00AA00389B71}");
    // Every FourCC row's GUID spells its own name.
    for (const auto& row : table) {
        // Only rows with data2 0 and data3 0x0010 are taken as FourCC rows; the others are
        // skipped.
        if (row.Subtype.data2 != 0 || row.Subtype.data3 != 0x0010) continue;
        const auto bytes = row.Subtype.FirstFourBytes();
        EXPECT_EQ(std::string(bytes.data(), 4), row.Name);
    }
}

TEST(VideoSubtypeTable, NameLookupsBothWays) {
    const auto& table = VideoSubtypeTable();
    // Lookup is exact and case-sensitive; an unknown or empty name gives row 0's subtype, not a
    // null value.
    EXPECT_EQ(NameToSubtype("YUY2"), table[6].Subtype);
    EXPECT_EQ(NameToSubtype("yuy2"), table[0].Subtype);
    EXPECT_EQ(NameToSubtype("H264"), table[0].Subtype);
    EXPECT_EQ(NameToSubtype("PLUM"), table[0].Subtype);
    EXPECT_EQ(NameToSubtype("Plum"), table[19].Subtype);
    EXPECT_EQ(NameToSubtype(""), table[0].Subtype);
    // Every row maps back to its own name, while a FourCC outside the table gives empty text.
    for (int i = 0; i < kVideoSubtypeCount; ++i) EXPECT_EQ(SubtypeToName(table[i].Subtype), table[i].Name);
    EXPECT_EQ(SubtypeToName(FourCCSubtype("NV12")), "");
}

TEST(VideoSubtypeTable, UnknownSubtypesShowTheirFourCC) {
    // A FourCC GUID missing from the table still shows its code; the text can be shorter than four
    // characters, as "Y8" shows, or empty.
    EXPECT_EQ(SubtypeDisplayName(ParseGuid("{3231564E-0000-0010-8000-00AA00389B71}")), "NV12");
    EXPECT_EQ(SubtypeDisplayName(FourCCSubtype("H264")), "H264");
    EXPECT_EQ(SubtypeDisplayName(ParseGuid("{32315600-0000-0010-8000-00AA00389B71}")), "");
    EXPECT_EQ(SubtypeDisplayName(ParseGuid("{00003859-0000-0010-8000-00AA00389B71}")), "Y8");
    EXPECT_EQ(SubtypeDisplayName(NameToSubtype("RGB565")), "RGB565");
}

TEST(SubtypeOfStructure, CapsMapToTheTableOrAFourCC) {
    const struct {
        const char* caps;
        const char* shown;
    } cases[] = {
        {"video/x-raw, format=YUY2", "YUY2"},
        {"video/x-raw, format=UYVY", "UYVY"},
        {"video/x-raw, format=YVYU", "YVYU"},
        {"video/x-raw, format=YV12", "YV12"},
        {"video/x-raw, format=I420", "IYUV"},
        {"video/x-raw, format=NV12", "NV12"},
        {"video/x-raw, format=AYUV", "AYUV"},
        {"video/x-raw, format=BGR", "RGB24"},
        {"video/x-raw, format=BGRx", "RGB32"},
        {"video/x-raw, format=BGRA", "ARGB32"},
        {"video/x-raw, format=RGB16", "RGB565"},
        {"video/x-raw, format=RGB15", "RGB555"},
        {"video/x-raw, format={ YUY2, NV12 }", "YUY2"},
        {"video/x-raw, format=GRAY8", "Y800"},
        {"video/x-raw, format=RGBA", "RGBA"},
        {"video/x-raw", ""},
        {"image/jpeg", "MJPG"},
        {"video/x-h264", "H264"},
        {"video/x-bayer, format=bggr", "BAYE"},
    };
    // ASSERT stops at the first caps string that fails to parse; each case uses only the first
    // structure.
    for (const auto& c : cases) {
        GstCapsPtr caps(gst_caps_from_string(c.caps));
        ASSERT_TRUE(caps) << c.caps;
        // Raw formats map onto table names where the table has them (I420 to IYUV, BGRx to RGB32);
        // a format list takes its first entry, and raw caps with no format give empty text.
        EXPECT_EQ(SubtypeDisplayName(SubtypeOfStructure(gst_caps_get_structure(caps.get(), 0))), c.shown) << c.caps;
    }
    GstCapsPtr yuy2(gst_caps_from_string("video/x-raw, format=YUY2"));
    // Compares the GUID itself with table row 6, not only the display text.
    EXPECT_EQ(SubtypeOfStructure(gst_caps_get_structure(yuy2.get(), 0)), VideoSubtypeTable()[6].Subtype);
}

// --- the choice of the capture format ---

TEST(ChooseVideoFormat, FollowsSizeSubtypeAndBitRate) {
    // Nine structures, indexed by the trailing comments, that the cases below choose among.
    GstCapsPtr caps(gst_caps_from_string(
        "video/x-raw, format=YUY2, width=640, height=480, framerate=15/1; "         // 0
        "video/x-raw, format=YUY2, width=640, height=480, framerate={ 30/1, 5/1 }; "  // 1: higher rate
        "video/x-raw, format=YUY2, width=640, height=480, framerate=30/1; "          // 2: tie with 1
        "image/jpeg, width=640, height=480, framerate=30/1; "                        // 3
        "video/x-raw, format=YUY2, width=[ 320, 1280 ], height=[ 240, 720 ], framerate=60/1; "  // 4
        "video/x-raw, format=NV12, width=800, height=600, framerate=30/1; "          // 5
        "video/x-raw, format=YUY2, width=1024, height=768, framerate=0/1; "          // 6
        "video/x-h264, width=1280, height=960, framerate=30/1; "                     // 7
        "video/x-raw, format=BGRx, width=1280, height=960, framerate=30/1"));        // 8
    const struct {
        int width, height;
        const char* name;
        int chosen;
    } cases[] = {
        {640, 480, "YUY2", 1},     // highest rate wins, the tie keeps the first
        {640, 480, "MJPG", 3},
        {640, 480, "", 3},         // any subtype: 24 bits of JPEG beat 16 of YUY2 at the same rate
        {320, 240, "YUY2", 4},     // a range matches by its smallest size
        {1280, 720, "YUY2", -1},   // ... and never by its largest
        {800, 600, "NV12", -1},    // not in the table: only CLPL could match
        {1024, 768, "YUY2", -1},   // a rate of 0 is never chosen
        {1280, 960, "", 8},        // H.264 cannot be shown; the raw structure can
        {1280, 960, "H264", -1},
        {641, 480, "YUY2", -1},
    };
    // ChooseVideoFormat returns the index of the chosen structure within the caps, or -1 when none
    // fits the size, subtype and a nonzero rate.
    for (const auto& c : cases)
        EXPECT_EQ(ChooseVideoFormat(caps.get(), c.width, c.height, c.name), c.chosen)
            << c.width << "x" << c.height << " " << c.name;
}

}  // namespace
}  // namespace vistrel
