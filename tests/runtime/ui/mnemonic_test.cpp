// A static text's "&x" is drawn as an underlined x ("&&" as one "&") and Alt+x gives the focus to
// the control the text labels, as menus and buttons do.
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <string>

#include "runtime/ui/controls.h"
#include "runtime/ui/window.h"
#include "support/input.h"
#include "ui_fixture.h"

namespace rt::test {
namespace {

class w_labelled : public Response {
public:
    w_labelled() {
        Width = 2000;
        Height = 1200;
        long y = 10;
        auto at = [&y](Control* c, long x) {
            c->place(x, y, 500, 80);
            if (x > 20) y += 100;
        };
        st_top = new StaticText(this, "st_top");
        at(st_top, 20);
        em_top = new EditMask(this, "em_top");
        at(em_top, 600);
        st_paper = new StaticText(this, "st_paper");
        at(st_paper, 20);
        ddlb_paper = new DropDownListBox(this, "ddlb_paper");
        at(ddlb_paper, 600);
        st_amp = new StaticText(this, "st_amp");
        at(st_amp, 20);
        cb_ok = new CommandButton(this, "cb_ok");
        at(cb_ok, 600);
        st_top->Text = "上(&T):";
        st_paper->Text = "纸张(&G):";
        st_amp->Text = "A&&B";
    }
    StaticText *st_top, *st_paper, *st_amp;
    EditMask* em_top;
    DropDownListBox* ddlb_paper;
    CommandButton* cb_ok;
};

// The width a plain label needs for `text` shown as it is, in `like`'s font.
int literal_width(const QString& text, const QWidget& like) {
    QLabel plain(text);
    plain.setFont(like.font());
    return plain.sizeHint().width();
}

TEST_F(UiTest, StaticTextMnemonicsAreDrawnAndAltLetterFocusesTheLabelledControl) {
    dialogs.response_drivers.push_back([](Window& w) {
        auto& t = static_cast<w_labelled&>(w);
        support::activate(&t);
        // The text keeps its '&'s; what is drawn has none: "&T" takes the width of "T", "&&" of "&".
        EXPECT_EQ(t.st_top->Text(), "上(&T):");
        EXPECT_EQ(t.st_top->sizeHint().width(), literal_width(QStringLiteral("上(T):"), *t.st_top));
        EXPECT_LT(t.st_top->sizeHint().width(), literal_width(QStringLiteral("上(&T):"), *t.st_top));
        EXPECT_EQ(t.st_amp->sizeHint().width(), literal_width(QStringLiteral("A&B"), *t.st_amp));

        t.cb_ok->SetFocus();
        ASSERT_EQ(support::focus_name().toStdString(), "cb_ok");
        support::key_click(Qt::Key_T, Qt::AltModifier);
        EXPECT_EQ(support::focus_name().toStdString(), "em_top");
        support::key_click(Qt::Key_G, Qt::AltModifier);
        EXPECT_EQ(support::focus_name().toStdString(), "ddlb_paper");
        // A text placed in the Tab round labels what follows it there.
        t.st_top->TabOrder = 20;
        t.cb_ok->TabOrder = 30;
        t.em_top->TabOrder = 10;
        t.ddlb_paper->TabOrder = 40;
        support::key_click(Qt::Key_T, Qt::AltModifier);
        EXPECT_EQ(support::focus_name().toStdString(), "cb_ok");
        Close(&t);
    });
    QPointer<w_labelled> w;
    ASSERT_EQ(Open(w), 1);
}

}  // namespace
}  // namespace rt::test
