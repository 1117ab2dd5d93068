// The picture area of the picture windows (their p_1): one image file shown at its own size, in an
// area that scrolls when the picture is larger than the area. A path that names no readable
// picture leaves the area empty apart from one line saying which file cannot be shown; an empty
// path leaves it empty. Stored paths may use backslashes; relative ones are taken from the
// program's folder, as the runtime resolves every picture path.
#pragma once

#include <QScrollArea>
#include <QSize>
#include <QString>

#include "runtime/ui/control.h"

class QLabel;

namespace pictures {

class picture_view : public QScrollArea, public rt::Control {
public:
    static constexpr std::string_view rt_class = "picture";
    picture_view(rt::Container* parent, std::string name);
    std::string_view ClassName() const override { return rt_class; }

    // Shows the file at `path` (null or empty: nothing).
    void show_file(const rt::String& path);

    // What is shown: the path given last, the picture's size in pixels (empty when none is
    // shown) and the line shown in its place ("" when none).
    const rt::String& path() const { return path_; }
    QSize picture_size() const;
    QString note() const;

private:
    QLabel* label_;
    rt::String path_;
    bool has_picture_ = false;
};

}  // namespace pictures
