/*
 * Gives the single-certificate picture window its design and turns its "number,kind" opening text
 * into the retrieval that load() runs.
 */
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

void w_pic_quov::show_parm(const rt::String& text) {
    const CertificateParameter parm = split_certificate_parameter(text);
    // Only an absent parameter leaves the number absent.
    const rt::String number = parm.number.is_null() ? rt::String("1") : parm.number;
    // The retrieval gets the kind first and then the parameter's own number, even when that is
    // null; only the prefill for an empty result uses the substituted "1".
    load({rt::Value(parm.kind), rt::Value(parm.number)}, number, parm.kind);
}

}  // namespace pictures
