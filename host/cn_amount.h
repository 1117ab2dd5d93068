// Amounts in Chinese capital figures, as printed on sheets and cheques.
#pragma once

#include "runtime/value/value.h"

// The piece of `amount` for one digit position of the pin-printed sale sheet: position 1 is the
// fen (hundredths), 2 the jiao, 3 the yuan, 4 to 6 tens to thousands, 7 the ten-thousands, 8 to 10
// tens to thousands of ten-thousands. The amount is rounded to the fen, half away from zero.
//  - every position up to the highest digit answers its capital digit ("零" for a zero digit);
//    positions 1 to 3 always print, so 0.05 reads 零元零角伍分;
//  - the position just above the highest digit answers "￥";
//  - every higher position answers "".
// A negative amount puts "负" in front of its highest digit. An amount of 100,000,000 or more
// does not fit the ten positions: every position answers "" rather than a truncated figure.
// A null amount or a position outside 1 to 10 answers "".
rt::String pub_f_num_to_cn(const std::optional<rt::Decimal>& amount, int position);

// The amount in words, rounded to the fen: "壹仟零伍元陆角整", "伍角陆分", "零元整",
// negative amounts with a leading "负". "整" closes an amount that ends at the yuan or the jiao.
// The four flag strings are accepted for the callers' sake and do not change the answer.
// A null amount answers "", and so does an amount of 10^16 or more, which has no unit.
rt::String pub_f_num_to_cnstr(const std::optional<rt::Decimal>& amount, const rt::String& flag1 = "0",
                              const rt::String& flag2 = "1", const rt::String& flag3 = "0",
                              const rt::String& flag4 = "");
