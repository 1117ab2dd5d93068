// The module's data objects: each parses, and its syntax reads back to the same model.
#include "dataobjects/dataobjects.h"

#include <gtest/gtest.h>

#include "runtime/dw/model/definition.h"

using rt::dw::Definition;
using rt::dw::LoadResult;

namespace {

TEST(DataObjects, EveryFileParsesAndReadsBackFromItsSyntax) {
    const rt::dw::Library library = dataobjects::library();
    ASSERT_FALSE(dataobjects::names().empty()) << "no data objects compiled in";
    for (const std::string& name : dataobjects::names()) {
        LoadResult r = Definition::load(name, library);
        if (!r.ok()) {  // report every file that fails, not only the first
            ADD_FAILURE() << "dataobjects/" << name << ".srd: " << r.error->text();
            continue;
        }
        const Definition& d = r.definition;
        EXPECT_FALSE(d.objects().empty()) << name;

        const std::string syntax = d.describe("DataWindow.syntax");
        LoadResult again = Definition::parse(syntax, library, name);
        if (!again.ok()) {
            ADD_FAILURE() << name << " syntax: " << again.error->text() << "\n" << syntax;
            continue;
        }
        EXPECT_TRUE(again.definition == d) << name << " does not read back from\n" << syntax;
        EXPECT_EQ(again.definition.syntax(), syntax) << name;
    }
}

TEST(DataObjects, ColumnObjectsNameTheirColumnsAndHeadingsFollowTheNamingRule) {
    // Other parts address a column object by its column's name and its heading as name + "_t".
    const rt::dw::Library library = dataobjects::library();
    for (const std::string& name : dataobjects::names()) {
        LoadResult r = Definition::load(name, library);
        ASSERT_TRUE(r.ok()) << name;
        const Definition& d = r.definition;
        for (const rt::dw::Object& o : d.objects()) {
            if (o.kind != rt::dw::ObjectKind::Column) continue;
            EXPECT_EQ(d.column_number(o.name), o.column) << name << ": " << o.name;
        }
        if (d.processing() == 1) {
            for (const rt::dw::Object& o : d.objects()) {
                if (o.kind != rt::dw::ObjectKind::Column && o.kind != rt::dw::ObjectKind::Compute) continue;
                EXPECT_EQ(d.describe(o.name + "_t.type"), "text") << name << ": heading of " << o.name;
            }
        }
    }
}

}  // namespace
