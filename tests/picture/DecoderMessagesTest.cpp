#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTemporaryDir>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "DecoderMessages.h"
#include "PictureLoader.h"

namespace {

// Every Qt message, as the handler the program had before QuietDecoders.
struct MessageRecorder {
    std::mutex mutex;
    QStringList messages;

    static MessageRecorder& Instance() {
        static MessageRecorder recorder;
        return recorder;
    }
    static void Record(QtMsgType, const QMessageLogContext&, const QString& message) {
        std::lock_guard lock(Instance().mutex);
        Instance().messages << message;
    }
    // The messages so far, one a line, and forgets them.
    std::string Take() {
        std::lock_guard lock(mutex);
        return std::exchange(messages, {}).join('\n').toStdString();
    }
};

class DecoderMessagesTest : public ::testing::Test {
protected:
    void SetUp() override { before_ = qInstallMessageHandler(MessageRecorder::Record); }
    void TearDown() override {
        qInstallMessageHandler(before_);
        MessageRecorder::Instance().Take();
    }

    // A JPEG cut in half: libjpeg, through Qt's reader, says so while the reader fills in
    // the rest.
    QString CutShortJpeg() {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        QImage picture(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) picture.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) % 256));
        picture.save(&buffer, "jpeg");
        QFile file(dir_.filePath("cut.jpg"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(jpeg.left(jpeg.size() / 2));
        return file.fileName();
    }
    static std::string LoadError(const QString& path) {
        try {
            vistrel::LoadPicture(path);
        } catch (const vistrel::PictureLoadError& e) {
            return e.what();
        }
        return "no error";
    }

private:
    QTemporaryDir dir_;
    QtMessageHandler before_ = nullptr;
};

TEST_F(DecoderMessagesTest, DecodersMessagesAreDroppedOnlyInsideTheLoaderWhileQuiet) {
    const QString path = CutShortJpeg();
    const std::string cutShort = "Loading bitmap failed (" + path.toStdString() + "): the file ends before the picture does";
    // Without QuietDecoders the decoder's own line comes through.
    EXPECT_EQ(LoadError(path), cutShort);
    EXPECT_NE(MessageRecorder::Instance().Take().find("JPEG"), std::string::npos) << "the fixture makes no message";
    {
        const vistrel::QuietDecoders quiet;
        EXPECT_EQ(LoadError(path), cutShort);
        // Decoding on two threads at once, as the batch inspector does.
        std::thread other([&] { EXPECT_EQ(LoadError(path), cutShort); });
        other.join();
        EXPECT_EQ(MessageRecorder::Instance().Take(), "");
        // Messages outside a decode, on this thread or another, go on as before.
        qWarning("the program's own warning");
        std::thread([] { qWarning("another thread's warning"); }).join();
        EXPECT_EQ(MessageRecorder::Instance().Take(), "the program's own warning\nanother thread's warning");
    }
    // The handler from before is back.
    EXPECT_EQ(LoadError(path), cutShort);
    EXPECT_NE(MessageRecorder::Instance().Take().find("JPEG"), std::string::npos);
}

}  // namespace
