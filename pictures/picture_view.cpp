/*
 * A scroll area holding one label. The label carries either the decoded picture at its own pixel
 * size or a one-line note. show_file sets path_ and has_picture_, which picture_size and note read
 * back.
 */
#include "pictures/picture_view.h"

#include <QImageReader>
#include <QLabel>
#include <QPixmap>

#include "runtime/dw/render/qt_text.h"
#include "runtime/ui/window.h"

namespace pictures {

picture_view::picture_view(rt::Container* parent, std::string name)
    : QScrollArea(nullptr), rt::Control(this, parent, std::move(name)), label_(new QLabel()) {
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setBackgroundRole(QPalette::Button);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setBackgroundRole(QPalette::Button);
    setWidget(label_);
    // The label keeps the picture's size instead of being stretched, so a large picture makes the
    // area scroll.
    setWidgetResizable(false);
}

void picture_view::show_file(const rt::String& path) {
    path_ = path;
    has_picture_ = false;
    label_->clear();
    if (path.is_null() || path.str().empty()) {
        label_->resize(0, 0);
        return;
    }
    rt::Window* w = parent_window();
    // Inside a window, the path is resolved through the window's context; without one, the text is
    // used as it stands.
    const QString file = w ? w->context().resolve_path(path.str()) : rt::qs(path);
    QImageReader reader(file);
    const QImage image = reader.read();
    if (image.isNull()) {
        label_->setText(QStringLiteral("无法显示图片文件：") + rt::qs(path));
        // adjustSize sizes the label to fit the note line, because the size set for an earlier
        // picture would otherwise remain.
        label_->adjustSize();
        return;
    }
    label_->setPixmap(QPixmap::fromImage(image));
    label_->resize(image.size());
    has_picture_ = true;
}

QSize picture_view::picture_size() const {
    return has_picture_ ? label_->size() : QSize();
}

QString picture_view::note() const {
    return has_picture_ ? QString() : label_->text();
}

}  // namespace pictures
