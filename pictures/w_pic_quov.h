// The pictures of one certificate: opened with "number,kind" (see picture_parameter.h), it lists
// the stored pictures of that kind and number, or offers one new row for the first picture.
#pragma once

#include "pictures/picture_window.h"

namespace pictures {

class w_pic_quov : public picture_window {
public:
    static constexpr std::string_view rt_class = "w_pic_quov";
    w_pic_quov();
    std::string_view ClassName() const override { return rt_class; }

protected:
    void show_parm(const rt::String& text) override;
};

}  // namespace pictures
