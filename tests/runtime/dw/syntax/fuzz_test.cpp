// Random and truncated texts never crash the parsers or the model.
#include <gtest/gtest.h>

#include <random>

#include "fixture_library.h"
#include "runtime/dw/model/definition.h"
#include "runtime/dw/syntax/parser.h"

namespace {

// Modify-style texts join the sources, so splices also reach property assignments, create and
// destroy, nested report paths and tilde escapes such as ~' and ~t.
const char* const kModifyTexts[] = {
    "t_title.X = '300' t_title.Border='0' pointer='bitmap\\hand.cur' moveable=1 resizeable=1",
    "create compute(band=header alignment=\"1\" expression=\"Case ( lower(describe('datawindow.table.sort')) "
    "when "
    "'item_no a' then 'x'  when 'item_no d' then 'y' else '')\" border=\"0\" color=\"16711935\" x=\"178\" "
    "y=\"10\" "
    "height=\"64\" width=\"380\" name= zelmo_sort_a font.face=\"Wingdings\" font.height=\"-9\" "
    "font.weight=\"400\"  "
    "font.family=\"0\" font.pitch=\"2\" font.charset=\"2\" background.mode=\"1\" "
    "background.color=\"553648127\" )",
    "destroy zelmo_sort_a item_no_t.Text='a~'b' DataWindow.Header.1.Height=5 "
    "rep_detail.DataObject='grid_goods'",
    "rep.Object.t_title.text='x' item_no.visible='1~tif(a > 1, 1, 0)' DataWindow.Print.Preview.Zoom=100",
};

// Fuzzing against the three fixtures: truncations at every length and random splices.
void fuzz(int rounds, unsigned seed) {
    // A fixed seed makes every round, and so any crash, repeat on the next run.
    std::mt19937 rng(seed);
    std::vector<std::string> sources;
    for (const char* name : {"grid_goods", "form_receiving", "composite_report"})
        sources.push_back(*dwtest::read_file(std::string(QUOVANE_FIXTURES) + "/dw/" + name + ".srd"));
    for (const char* m : kModifyTexts) sources.emplace_back(m);
    // Edits draw from the characters the syntax gives meaning to, plus a few letters and digits.
    const std::string alphabet = "()=~'\" \t\n.,abcxyz019_-#$";
    const rt::dw::Library lib = dwtest::fixture_library();
    const rt::dw::Definition base = rt::dw::Definition::load("composite_report", lib).definition;

    for (int i = 0; i < rounds; ++i) {
        const std::string& src = sources[rng() % sources.size()];
        // Keeps a prefix of 0 to size characters, so both the empty text and the whole source
        // occur.
        std::string text = src.substr(0, rng() % (src.size() + 1));
        const int edits = static_cast<int>(rng() % 6);
        // The empty check comes first because rng() % text.size() would divide by zero once the
        // text is empty.
        for (int e = 0; e < edits && !text.empty(); ++e) {
            const std::size_t at = rng() % text.size();
            switch (rng() % 3) {
                case 0: text[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: text.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                // Erasing 1 to 8 characters near the end only removes up to the end, as
                // std::string::erase clamps the count.
                default: text.erase(at, 1 + rng() % 8); break;
            }
        }
        rt::dw::LoadResult r = rt::dw::Definition::parse(text, lib);
        if (r.ok()) {
            (void)r.definition.describe("datawindow.objects DataWindow.syntax");
            // A text that parses must write syntax that parses again.
            rt::dw::LoadResult again = rt::dw::Definition::parse(r.definition.syntax(), lib);
            ASSERT_TRUE(again.ok()) << "syntax of a parsed text does not parse:\n" << text;
        }
        // Each round modifies a fresh copy of the composite, so one round's edits never reach the
        // next.
        rt::dw::Definition d = base;
        (void)d.modify(text);
        (void)d.modify_layout(text);
        (void)d.describe(text);
        (void)rt::dw::parse_describe(text);
    }
}

TEST(Fuzz, RandomAndTruncatedTextsNeverCrash) {
    fuzz(3000, 20261214u);
}

}  // namespace
