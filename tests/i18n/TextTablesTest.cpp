// The texts of the settings dialog, the profiles, the tuning and the view's badge and legend: every
// one is there in the three languages, the Chinese ones in their script.
#include <gtest/gtest.h>

#include <QString>

#include "StationTexts.h"
#include "TuningTexts.h"
#include "ViewTexts.h"

namespace vistrel {
namespace {

bool HasHan(const QString& text) {
    for (const QChar c : text)
        if (c.script() == QChar::Script_Han) return true;
    return false;
}

template <typename Text, typename Lookup>
void ExpectThreeLanguages(Text count, Lookup lookup, const char* table) {
    for (int row = 0; row < int(count); ++row) {
        const QString english = lookup(Text(row), 0);
        const QString taiwan = lookup(Text(row), 1);
        const QString china = lookup(Text(row), 2);
        EXPECT_FALSE(english.isEmpty()) << table << " row " << row;
        EXPECT_FALSE(HasHan(english)) << table << " row " << row;
        EXPECT_TRUE(HasHan(taiwan)) << table << " row " << row << " is not in Chinese(Taiwan)";
        EXPECT_TRUE(HasHan(china)) << table << " row " << row << " is not in Chinese(China)";
        // The same placeholders in every language.
        for (const char* placeholder : {"%1", "%2"})
            EXPECT_EQ(english.contains(placeholder), taiwan.contains(placeholder) && china.contains(placeholder))
                << table << " row " << row << " " << placeholder;
    }
}

TEST(TextTables, EveryStationAndViewTextIsThereInTheThreeLanguages) {
    ExpectThreeLanguages(StationText::Count, StationTextOf, "station texts");
    ExpectThreeLanguages(ViewText::Count, ViewTextOf, "view texts");
    ExpectThreeLanguages(TuningText::Count, TuningTextOf, "tuning texts");
}

}  // namespace
}  // namespace vistrel
