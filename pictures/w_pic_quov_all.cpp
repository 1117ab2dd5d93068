#include "pictures/w_pic_quov_all.h"

#include "pictures/picture_parameter.h"

namespace pictures {

w_pic_quov_all::w_pic_quov_all()
    : picture_window({.dataobject = "dw_pic_quov_all",
                      .width = 3890,
                      .height = 2724,
                      .state = rt::WindowState::Maximized,
                      .dw_x = 640,
                      .gb_x = 613,
                      .p_x = 69,
                      .p_width = 3730,
                      .p_height = 1992}) {}

void w_pic_quov_all::show_parm(const rt::String& text) {
    const OwnerParameter parm = split_owner_parameter(text);
    // The kind is a pattern: every kind that begins with the prefix. The prefix's own "_" stands
    // for any one character, so "fac_" also covers "factory_zlrzzs".
    const rt::Value pattern = parm.prefix.is_null() ? rt::Value(rt::String::null())
                                                    : rt::Value(rt::String(parm.prefix.str() + "%"));
    // Only an absent parameter leaves the prefix absent.
    const rt::String kind = parm.prefix.is_null() ? rt::String("1") : parm.prefix;
    const rt::String owner = parm.owner.is_null() ? rt::String("") : parm.owner;
    load({pattern, rt::Value(parm.owner)}, owner, kind);
}

}  // namespace pictures
