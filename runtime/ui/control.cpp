#include "runtime/ui/control.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

#include "runtime/dw/render/font.h"
#include "runtime/ui/stock.h"
#include "runtime/ui/window.h"
#include "runtime/value/units.h"

namespace rt {

Control::Control(QWidget* self, Container* parent, std::string name)
    : X([this] { return Units().units_x_round(self_->x()); },
        [this](const long& v) { self_->move(Units().px_x_round(v), self_->y()); }),
      Y([this] { return Units().units_y_round(self_->y()); },
        [this](const long& v) { self_->move(self_->x(), Units().px_y_round(v)); }),
      Width([this] { return Units().units_x_round(self_->width()); },
            [this](const long& v) { self_->resize(Units().px_x_round(v), self_->height()); }),
      Height([this] { return Units().units_y_round(self_->height()); },
             [this](const long& v) { self_->resize(self_->width(), Units().px_y_round(v)); }),
      Visible([this] { return !self_->isHidden(); }, [this](const bool& v) { self_->setVisible(v); }),
      Enabled([this] { return self_->isEnabled(); }, [this](const bool& v) { self_->setEnabled(v); }),
      self_(self),
      parent_(parent),
      name_(std::move(name)) {
    self_->setObjectName(QString::fromUtf8(name_.c_str()));
    if (parent_) {
        self_->setParent(parent_->client_area());
        parent_->controls_.push_back(this);
    }
    self_->show();
}

Container::~Container() {
    for (Control* c : controls_) c->parent_ = nullptr;
}

Control::~Control() {
    if (parent_) std::erase(parent_->controls_, this);
}

Window* Control::parent_window() const {
    return parent_ ? parent_->window_of() : nullptr;
}

EventTarget* Control::parent_object() const {
    return dynamic_cast<EventTarget*>(parent_);
}

void Control::set_font(const QString& face, int height, int weight, int charset) {
    wingdings_ = dw::symbol_face(face);
    self_->setFont(ui_font(face, height, weight, charset));
}

void Control::set_pointer(std::string_view name) {
    Window* w = parent_window();
    if (w) self_->setCursor(pointer_cursor(name, w->context()));
}

void Control::set_colors(long text_color, long back_color) {
    QPalette p = self_->palette();
    p.setColor(QPalette::WindowText, ui_color(text_color));
    p.setColor(QPalette::ButtonText, ui_color(text_color));
    p.setColor(QPalette::Text, ui_color(text_color));
    if (back_color >= 0) {
        p.setColor(QPalette::Window, ui_color(back_color));
        self_->setAutoFillBackground(true);
    }
    self_->setPalette(p);
}

int Control::SetFocus() {
    if (!self_->isEnabled() || self_->isHidden()) return -1;
    self_->setFocus(Qt::OtherFocusReason);
    return 1;
}

Control* GetFocus() {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* c = dynamic_cast<Control*>(w)) return c;
    return nullptr;
}

void Control::place(long x, long y, long width, long height) {
    self_->setGeometry(Units().px_x_round(x), Units().px_y_round(y), Units().px_x_round(width),
                       Units().px_y_round(height));
}

}  // namespace rt
