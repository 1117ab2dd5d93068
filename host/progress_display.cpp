#include "host/progress_display.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <algorithm>

namespace host {

ProgressDisplay::ProgressDisplay(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      label_(new QLabel(this)),
      bar_(new QProgressBar(this)) {
    setModal(false);
    setWindowTitle(QApplication::applicationDisplayName());
    bar_->setRange(0, 100);
    bar_->setValue(0);
    label_->setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
}

void ProgressDisplay::set_text(const QString& text) {
    label_->setText(text);
}

void ProgressDisplay::set_percent(int percent) {
    bar_->setValue(std::clamp(percent, 0, 100));
}

QString ProgressDisplay::text() const {
    return label_->text();
}

int ProgressDisplay::percent() const {
    return bar_->value();
}

}  // namespace host
