#include "pictures/w_pic_quov.h"

#include "pictures/picture_parameter.h"

namespace pictures {

w_pic_quov::w_pic_quov()
    : picture_window({.dataobject = "dw_pic_quov",
                      .width = 4142,
                      .height = 2752,
                      .state = rt::WindowState::Normal,
                      .dw_x = 873,
                      .gb_x = 846,
                      .p_x = 64,
                      .p_width = 3991,
                      .p_height = 1964}) {}

long w_pic_quov::open() {
    picture_window::open();
    const CertificateParameter parm = split_certificate_parameter(rt::message().StringParm);
    // Only an absent parameter leaves the number absent.
    const rt::String number = parm.number.is_null() ? rt::String("1") : parm.number;
    load({rt::Value(parm.kind), rt::Value(parm.number)}, number, parm.kind);
    return 0;
}

}  // namespace pictures
