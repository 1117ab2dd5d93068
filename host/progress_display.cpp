/*
 * Implements the progress window. The setters only store the text and percent, and refresh()
 * copies them to the label and bar, so the caller decides when repainting costs anything. Close
 * requests from the window system are ignored, so the window lasts until its owner destroys it.
 */
#include "host/progress_display.h"

#include <QApplication>
#include <QCloseEvent>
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
    text_ = text;
}

void ProgressDisplay::set_percent(int percent) {
    percent_ = std::clamp(percent, 0, 100);
}

void ProgressDisplay::refresh() {
    // Setting the label only when its text differs avoids a relayout on each refresh that brings
    // no new text.
    if (label_->text() != text_) label_->setText(text_);
    bar_->setValue(percent_);
}

void ProgressDisplay::closeEvent(QCloseEvent* e) {
    e->ignore();
}

QString ProgressDisplay::text() const {
    return text_;
}

int ProgressDisplay::percent() const {
    return percent_;
}

}  // namespace host
