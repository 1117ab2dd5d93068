// The host's progress display: a small window without buttons that shows what is being done and
// how far it is. It does not block input; the gfunc object owns it (no Qt parent). It stays on the
// screen until its owner ends it: a close the window system asks for changes nothing, since the
// work it shows goes on.
#pragma once

#include <QDialog>

class QCloseEvent;
class QLabel;
class QProgressBar;

namespace host {

class ProgressDisplay : public QDialog {
public:
    explicit ProgressDisplay(QWidget* parent = nullptr);

    // The text and part done are taken at once and shown at the next refresh(): a caller that
    // advances once per row refreshes only now and then, so the label is not laid out per row.
    void set_text(const QString& text);
    // `percent` is clamped to 0..100.
    void set_percent(int percent);
    void refresh();

    QString text() const;
    int percent() const;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    QLabel* label_;
    QProgressBar* bar_;
    QString text_;
    int percent_ = 0;
};

}  // namespace host
