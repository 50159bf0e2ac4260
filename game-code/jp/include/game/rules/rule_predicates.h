// The rule predicates: the conditions the rule data names by guest address, each a translated
// function of no arguments that answers 1 or 0 from the event flags, the character parameters
// and the keyed records. Each expression is written once, with the addresses that answer it;
// every address is its own function, registered under that address.
#ifndef GAME_RULES_RULE_PREDICATES_H
#define GAME_RULES_RULE_PREDICATES_H

#include <cstdint>

#include "recomp.h"

// One event flag, set or clear.
#define GAME_RULE_FLAG_TESTS(RULE, X) \
    RULE(flag(1)) \
        X(0x8006DA58, func_8006DA58) \
    RULE(!flag(1)) \
        X(0x8006D734, func_8006D734) \
    RULE(flag(10)) \
        X(0x80064E24, func_80064E24) X(0x800765B8, func_800765B8) \
    RULE(!flag(10)) \
        X(0x80064010, func_80064010) X(0x800640CC, func_800640CC) \
    RULE(flag(12)) \
        X(0x800652C0, func_800652C0) \
    RULE(flag(13)) \
        X(0x80065290, func_80065290) \
    RULE(flag(15)) \
        X(0x800652F0, func_800652F0) \
    RULE(flag(17)) \
        X(0x8006BFA0, func_8006BFA0) \
    RULE(flag(20)) \
        X(0x8006C2D0, func_8006C2D0) \
    RULE(flag(21)) \
        X(0x8006C240, func_8006C240) \
    RULE(flag(24)) \
        X(0x8006BC40, func_8006BC40) \
    RULE(flag(25)) \
        X(0x8006C5D0, func_8006C5D0) X(0x80072EF0, func_80072EF0) X(0x80072F20, func_80072F20) \
    RULE(flag(27)) \
        X(0x8006BD30, func_8006BD30) \
    RULE(flag(30)) \
        X(0x8006BD00, func_8006BD00) \
    RULE(flag(31)) \
        X(0x8006BCD0, func_8006BCD0) \
    RULE(flag(33)) \
        X(0x8006BC70, func_8006BC70) \
    RULE(flag(35)) \
        X(0x8006C8E8, func_8006C8E8) \
    RULE(flag(37)) \
        X(0x8006C9A8, func_8006C9A8) \
    RULE(flag(39)) \
        X(0x8006C978, func_8006C978) \
    RULE(flag(41)) \
        X(0x8006C918, func_8006C918) \
    RULE(!flag(41)) \
        X(0x800630AC, func_800630AC) \
    RULE(flag(44)) \
        X(0x80063868, func_80063868) X(0x80063A24, func_80063A24) X(0x80063A54, func_80063A54) \
        X(0x80063AB8, func_80063AB8) X(0x80063AE8, func_80063AE8) X(0x80063B4C, func_80063B4C) \
        X(0x80063B7C, func_80063B7C) X(0x80063BE0, func_80063BE0) X(0x80063C10, func_80063C10) \
        X(0x8006C090, func_8006C090) \
    RULE(!flag(44)) \
        X(0x80063770, func_80063770) X(0x80063A84, func_80063A84) X(0x80063B18, func_80063B18) \
        X(0x80063BAC, func_80063BAC) X(0x80063C40, func_80063C40) \
    RULE(flag(45)) \
        X(0x8006C030, func_8006C030) \
    RULE(flag(46)) \
        X(0x8006C000, func_8006C000) \
    RULE(flag(47)) \
        X(0x8006BFD0, func_8006BFD0) \
    RULE(flag(50)) \
        X(0x8006BD60, func_8006BD60) \
    RULE(flag(56)) \
        X(0x8006BE50, func_8006BE50) \
    RULE(flag(57)) \
        X(0x8006BE20, func_8006BE20) X(0x800770A0, func_800770A0) \
    RULE(flag(58)) \
        X(0x8006BDC0, func_8006BDC0) X(0x80077070, func_80077070) \
    RULE(flag(59)) \
        X(0x8006BD90, func_8006BD90) \
    RULE(flag(64)) \
        X(0x8006C850, func_8006C850) \
    RULE(flag(65)) \
        X(0x8006BCA0, func_8006BCA0) \
    RULE(flag(66)) \
        X(0x80064E54, func_80064E54) \
    RULE(flag(69)) \
        X(0x8006C0F0, func_8006C0F0) \
    RULE(!flag(72)) \
        X(0x80075B8C, func_80075B8C) \
    RULE(flag(74)) \
        X(0x8006C420, func_8006C420) \
    RULE(flag(75)) \
        X(0x8006C1E0, func_8006C1E0) X(0x8006C330, func_8006C330) X(0x8006C3F0, func_8006C3F0) \
    RULE(flag(76)) \
        X(0x80064B34, func_80064B34) X(0x80064BC8, func_80064BC8) X(0x8006C180, func_8006C180) \
        X(0x8006C390, func_8006C390) \
    RULE(!flag(76)) \
        X(0x800631F8, func_800631F8) X(0x80063FA4, func_80063FA4) \
    RULE(flag(77)) \
        X(0x8006BEE0, func_8006BEE0) X(0x8006C150, func_8006C150) \
    RULE(flag(78)) \
        X(0x8006C120, func_8006C120) \
    RULE(flag(83)) \
        X(0x8006BF70, func_8006BF70) \
    RULE(flag(84)) \
        X(0x8006BF10, func_8006BF10) \
    RULE(flag(86)) \
        X(0x8006C660, func_8006C660) \
    RULE(flag(91)) \
        X(0x8006C450, func_8006C450) X(0x8006C570, func_8006C570) \
    RULE(flag(92)) \
        X(0x8006C540, func_8006C540) \
    RULE(flag(93)) \
        X(0x8006C4B0, func_8006C4B0) \
    RULE(flag(95)) \
        X(0x80063E9C, func_80063E9C) X(0x80063F04, func_80063F04) X(0x8006C630, func_8006C630) \
    RULE(flag(96)) \
        X(0x8006C600, func_8006C600) \
    RULE(flag(97)) \
        X(0x8006C510, func_8006C510) \
    RULE(flag(101)) \
        X(0x8006C9D8, func_8006C9D8) \
    RULE(flag(102)) \
        X(0x8006CA68, func_8006CA68) \
    RULE(flag(105)) \
        X(0x8006CA08, func_8006CA08) \
    RULE(flag(109)) \
        X(0x8006490C, func_8006490C) X(0x8006C7C0, func_8006C7C0) \
    RULE(flag(111)) \
        X(0x8006C6F0, func_8006C6F0) \
    RULE(flag(112)) \
        X(0x8006C6C0, func_8006C6C0) \
    RULE(flag(113)) \
        X(0x8006340C, func_8006340C) X(0x8006343C, func_8006343C) X(0x8006C270, func_8006C270) \
    RULE(!flag(113)) \
        X(0x800633D8, func_800633D8) \
    RULE(flag(114)) \
        X(0x8006C8B8, func_8006C8B8) \
    RULE(flag(120)) \
        X(0x80063670, func_80063670) X(0x8006C210, func_8006C210) X(0x8006CAC8, func_8006CAC8) \
    RULE(flag(122)) \
        X(0x80063C74, func_80063C74) X(0x80063CA4, func_80063CA4) X(0x80063D08, func_80063D08) \
        X(0x8006CB58, func_8006CB58) \
    RULE(!flag(122)) \
        X(0x80063CD4, func_80063CD4) \
    RULE(flag(123)) \
        X(0x8006CAF8, func_8006CAF8) \
    RULE(flag(126)) \
        X(0x8006C360, func_8006C360) \
    RULE(flag(127)) \
        X(0x8006C1B0, func_8006C1B0) X(0x8006C3C0, func_8006C3C0) \
    RULE(flag(134)) \
        X(0x80062DF4, func_80062DF4) \
    RULE(flag(136)) \
        X(0x800633A8, func_800633A8) X(0x800734F8, func_800734F8) \
    RULE(!flag(136)) \
        X(0x80073594, func_80073594) \
    RULE(!flag(137)) \
        X(0x80065680, func_80065680) \
    RULE(flag(138)) \
        X(0x800632D4, func_800632D4) \
    RULE(!flag(138)) \
        X(0x80063304, func_80063304) \
    RULE(flag(139)) \
        X(0x80062EBC, func_80062EBC) X(0x80062EEC, func_80062EEC) X(0x80062F1C, func_80062F1C) \
    RULE(!flag(139)) \
        X(0x80062F4C, func_80062F4C) \
    RULE(flag(140)) \
        X(0x80062F80, func_80062F80) X(0x80062FB0, func_80062FB0) X(0x80062FE0, func_80062FE0) \
    RULE(!flag(140)) \
        X(0x80063010, func_80063010) \
    RULE(flag(141)) \
        X(0x80063044, func_80063044) \
    RULE(flag(147)) \
        X(0x800656B4, func_800656B4) X(0x80065718, func_80065718) X(0x80065748, func_80065748) \
    RULE(!flag(147)) \
        X(0x800656E4, func_800656E4) \
    RULE(flag(148)) \
        X(0x800658B4, func_800658B4) \
    RULE(!flag(148)) \
        X(0x800658E4, func_800658E4) \
    RULE(flag(149)) \
        X(0x80065CB8, func_80065CB8) \
    RULE(flag(150)) \
        X(0x8006CB28, func_8006CB28) \
    RULE(flag(151)) \
        X(0x8006C7F0, func_8006C7F0) \
    RULE(flag(152)) \
        X(0x80062BD8, func_80062BD8) X(0x80062C08, func_80062C08) \
    RULE(!flag(153)) \
        X(0x80077FB0, func_80077FB0) \
    RULE(flag(154)) \
        X(0x8006CB88, func_8006CB88) \
    RULE(flag(155)) \
        X(0x8006F730, func_8006F730) \
    RULE(flag(157)) \
        X(0x800627B8, func_800627B8) X(0x800627E8, func_800627E8) \
    RULE(flag(161)) \
        X(0x80062818, func_80062818) X(0x80062848, func_80062848) \
    RULE(flag(162)) \
        X(0x80062878, func_80062878) X(0x800628A8, func_800628A8) \
    RULE(flag(165)) \
        X(0x800628D8, func_800628D8) X(0x80062908, func_80062908) \
    RULE(flag(166)) \
        X(0x80062938, func_80062938) X(0x80062968, func_80062968) \
    RULE(!flag(166)) \
        X(0x80068E7C, func_80068E7C) \
    RULE(flag(167)) \
        X(0x80062998, func_80062998) X(0x800629C8, func_800629C8) X(0x80064EEC, func_80064EEC) \
        X(0x80064FEC, func_80064FEC) X(0x800650F4, func_800650F4) \
    RULE(flag(168)) \
        X(0x800629F8, func_800629F8) X(0x80062A28, func_80062A28) \
    RULE(!flag(168)) \
        X(0x8006548C, func_8006548C) \
    RULE(flag(169)) \
        X(0x80062A58, func_80062A58) X(0x80062A88, func_80062A88) \
    RULE(!flag(169)) \
        X(0x8006554C, func_8006554C) \
    RULE(flag(171)) \
        X(0x80062AB8, func_80062AB8) X(0x80062AE8, func_80062AE8) X(0x8006D468, func_8006D468) \
    RULE(flag(172)) \
        X(0x80062B78, func_80062B78) X(0x80062BA8, func_80062BA8) X(0x80062E24, func_80062E24) \
        X(0x80062E8C, func_80062E8C) X(0x80064B98, func_80064B98) \
    RULE(!flag(172)) \
        X(0x8006D1BC, func_8006D1BC) \
    RULE(flag(173)) \
        X(0x80062B18, func_80062B18) X(0x80062B48, func_80062B48) \
    RULE(flag(175)) \
        X(0x8006C690, func_8006C690) \
    RULE(flag(176)) \
        X(0x8006BEB0, func_8006BEB0) \
    RULE(flag(177)) \
        X(0x8006BE80, func_8006BE80) \
    RULE(flag(178)) \
        X(0x8006BDF0, func_8006BDF0) \
    RULE(flag(179)) \
        X(0x8006BF40, func_8006BF40) \
    RULE(flag(180)) \
        X(0x8006C0C0, func_8006C0C0) \
    RULE(flag(181)) \
        X(0x8006C060, func_8006C060) \
    RULE(flag(182)) \
        X(0x8006C300, func_8006C300) \
    RULE(flag(183)) \
        X(0x8006C2A0, func_8006C2A0) \
    RULE(flag(184)) \
        X(0x8006C480, func_8006C480) \
    RULE(flag(185)) \
        X(0x8006C5A0, func_8006C5A0) \
    RULE(flag(186)) \
        X(0x8006C4E0, func_8006C4E0) \
    RULE(flag(187)) \
        X(0x8006C820, func_8006C820) X(0x800719A4, func_800719A4) \
    RULE(flag(189)) \
        X(0x8006C948, func_8006C948) \
    RULE(flag(190)) \
        X(0x8006CA98, func_8006CA98) \
    RULE(flag(191)) \
        X(0x8006CA38, func_8006CA38)

// One parameter against a constant.
#define GAME_RULE_PARAMETER_TESTS(RULE, X) \
    RULE(param(0) == 0) \
        X(0x800635EC, func_800635EC) \
    RULE(param(1) >= 130) \
        X(0x80072834, func_80072834) X(0x8007289C, func_8007289C) X(0x80072904, func_80072904) \
        X(0x8007296C, func_8007296C) X(0x80072A0C, func_80072A0C) X(0x80072CE8, func_80072CE8) \
        X(0x80072D1C, func_80072D1C) X(0x80072D84, func_80072D84) X(0x80072DEC, func_80072DEC) \
        X(0x80072E54, func_80072E54) X(0x80072EBC, func_80072EBC) X(0x80073528, func_80073528) \
        X(0x80073600, func_80073600) X(0x80075484, func_80075484) X(0x80076340, func_80076340) \
    RULE(param(1) >= 230) \
        X(0x80072420, func_80072420) X(0x8007647C, func_8007647C) X(0x800765E8, func_800765E8) \
    RULE(param(1) >= 330) \
        X(0x80072620, func_80072620) X(0x8007385C, func_8007385C) \
    RULE(param(1) >= 430) \
        X(0x80073228, func_80073228) \
    RULE(param(2) <= 900) \
        X(0x80068F4C, func_80068F4C) X(0x80068F7C, func_80068F7C) \
    RULE(param(3) >= 300) \
        X(0x800673D4, func_800673D4) \
    RULE(param(3) >= 500) \
        X(0x80067408, func_80067408) X(0x8006CCE8, func_8006CCE8) \
    RULE(param(3) >= 600) \
        X(0x8006743C, func_8006743C) \
    RULE(param(3) >= 700) \
        X(0x8006508C, func_8006508C) \
    RULE(param(5) >= 700) \
        X(0x800714A4, func_800714A4) \
    RULE(param(5) >= 900) \
        X(0x80071470, func_80071470) X(0x800714D8, func_800714D8) \
    RULE(param(6) <= 300) \
        X(0x800655D0, func_800655D0) \
    RULE(param(6) > 700) \
        X(0x80062750, func_80062750) X(0x8006F800, func_8006F800) X(0x80070B80, func_80070B80) \
        X(0x80070BB4, func_80070BB4) X(0x80071540, func_80071540) X(0x800715A8, func_800715A8) \
        X(0x80071C54, func_80071C54) X(0x80071C88, func_80071C88) X(0x80072020, func_80072020) \
        X(0x80072054, func_80072054) X(0x8007252C, func_8007252C) X(0x80072560, func_80072560) \
        X(0x800726C4, func_800726C4) X(0x800726F8, func_800726F8) X(0x80072BE0, func_80072BE0) \
        X(0x80072C14, func_80072C14) X(0x800730F0, func_800730F0) X(0x80073124, func_80073124) \
        X(0x80073158, func_80073158) X(0x8007318C, func_8007318C) X(0x8007325C, func_8007325C) \
        X(0x80073290, func_80073290) X(0x80073634, func_80073634) X(0x80073668, func_80073668) \
        X(0x8007391C, func_8007391C) X(0x80073950, func_80073950) X(0x80073D7C, func_80073D7C) \
        X(0x80073DB0, func_80073DB0) X(0x80074474, func_80074474) X(0x800744A8, func_800744A8) \
        X(0x80075040, func_80075040) X(0x80075074, func_80075074) X(0x80075534, func_80075534) \
        X(0x80075568, func_80075568) X(0x80075724, func_80075724) X(0x80075758, func_80075758) \
        X(0x80075E58, func_80075E58) X(0x80075E8C, func_80075E8C) X(0x80076374, func_80076374) \
        X(0x800763A8, func_800763A8) X(0x800764B0, func_800764B0) X(0x800764E4, func_800764E4) \
        X(0x8007661C, func_8007661C) X(0x80076650, func_80076650) X(0x800767D4, func_800767D4) \
        X(0x80076808, func_80076808) X(0x80076A0C, func_80076A0C) X(0x80076A40, func_80076A40) \
        X(0x80076A74, func_80076A74) X(0x80076AA8, func_80076AA8) X(0x80076B14, func_80076B14) \
        X(0x80076B48, func_80076B48) \
    RULE(param(7) <= 300) \
        X(0x80065650, func_80065650) \
    RULE(param(7) <= 500) \
        X(0x8006F508, func_8006F508) \
    RULE(param(7) > 700) \
        X(0x80062784, func_80062784) X(0x800716FC, func_800716FC) X(0x80071730, func_80071730) \
        X(0x800724C4, func_800724C4) X(0x800724F8, func_800724F8) X(0x8007272C, func_8007272C) \
        X(0x80072760, func_80072760) X(0x80072C48, func_80072C48) X(0x80072C7C, func_80072C7C) \
        X(0x800731C0, func_800731C0) X(0x800731F4, func_800731F4) X(0x800732C4, func_800732C4) \
        X(0x800732F8, func_800732F8) X(0x8007369C, func_8007369C) X(0x800736D0, func_800736D0) \
        X(0x80073984, func_80073984) X(0x800739B8, func_800739B8) X(0x8007559C, func_8007559C) \
        X(0x800755D0, func_800755D0) X(0x800758AC, func_800758AC) X(0x800758E0, func_800758E0) \
        X(0x800763DC, func_800763DC) X(0x80076410, func_80076410) X(0x80076518, func_80076518) \
        X(0x8007654C, func_8007654C) X(0x80076684, func_80076684) X(0x800766B8, func_800766B8) \
    RULE(param(7) >= 100) \
        X(0x80066B18, func_80066B18) X(0x80066B80, func_80066B80) X(0x80066BB4, func_80066BB4) \
        X(0x80067110, func_80067110) X(0x80067BFC, func_80067BFC) X(0x80067C30, func_80067C30) \
        X(0x80067C98, func_80067C98) X(0x800681C4, func_800681C4) X(0x8006837C, func_8006837C) \
        X(0x80068438, func_80068438) \
    RULE(param(7) >= 300) \
        X(0x80067FD8, func_80067FD8) X(0x800770D0, func_800770D0) X(0x80077174, func_80077174) \
    RULE(param(7) >= 400) \
        X(0x8006807C, func_8006807C) \
    RULE(param(7) >= 500) \
        X(0x80068120, func_80068120) X(0x80077CA4, func_80077CA4) \
    RULE(param(7) >= 600) \
        X(0x800681F8, func_800681F8) \
    RULE(param(8) <= 200) \
        X(0x80077D70, func_80077D70) \
    RULE(param(8) <= 300) \
        X(0x80068960, func_80068960) \
    RULE(param(8) >= 200) \
        X(0x80077C04, func_80077C04) \
    RULE(param(8) >= 300) \
        X(0x800675F0, func_800675F0) X(0x800679C0, func_800679C0) X(0x80067A90, func_80067A90) \
    RULE(param(8) >= 500) \
        X(0x80067A28, func_80067A28) X(0x8006FF80, func_8006FF80) X(0x80072868, func_80072868) \
        X(0x80072A40, func_80072A40) X(0x80072A74, func_80072A74) X(0x80072D50, func_80072D50) \
        X(0x80072F50, func_80072F50) X(0x80072F84, func_80072F84) X(0x80073788, func_80073788) \
        X(0x800737BC, func_800737BC) X(0x800737F0, func_800737F0) X(0x800771A8, func_800771A8) \
    RULE(param(8) >= 600) \
        X(0x80067A5C, func_80067A5C) X(0x800728D0, func_800728D0) X(0x80072AA8, func_80072AA8) \
        X(0x80072ADC, func_80072ADC) X(0x80072DB8, func_80072DB8) X(0x80072FB8, func_80072FB8) \
        X(0x80072FEC, func_80072FEC) \
    RULE(param(8) >= 700) \
        X(0x80072938, func_80072938) X(0x80072B10, func_80072B10) X(0x80072B44, func_80072B44) \
        X(0x80072E20, func_80072E20) X(0x80073020, func_80073020) X(0x80073054, func_80073054) \
    RULE(param(8) >= 800) \
        X(0x800729A0, func_800729A0) X(0x80072B78, func_80072B78) X(0x80072BAC, func_80072BAC) \
        X(0x80072E88, func_80072E88) X(0x80073088, func_80073088) X(0x800730BC, func_800730BC) \
    RULE(param(9) <= 150) \
        X(0x8006D404, func_8006D404) \
    RULE(param(9) <= 200) \
        X(0x80071F30, func_80071F30) X(0x80071F60, func_80071F60) X(0x80071F90, func_80071F90) \
        X(0x80071FC0, func_80071FC0) X(0x80071FF0, func_80071FF0) \
    RULE(param(9) <= 300) \
        X(0x80068990, func_80068990) \
    RULE(param(9) >= 100) \
        X(0x8006D020, func_8006D020) X(0x8006D360, func_8006D360) X(0x8006D434, func_8006D434) \
    RULE(param(9) >= 200) \
        X(0x8006D5F0, func_8006D5F0) \
    RULE(param(9) >= 300) \
        X(0x8006D5BC, func_8006D5BC) \
    RULE(param(9) >= 50) \
        X(0x8006B884, func_8006B884) X(0x8006B8B8, func_8006B8B8) \
    RULE(param(9) >= 500) \
        X(0x800679F4, func_800679F4) \
    RULE(param(10) >= 300) \
        X(0x80067D3C, func_80067D3C) \
    RULE(param(11) >= 300) \
        X(0x8006D0F0, func_8006D0F0) \
    RULE(param(11) >= 500) \
        X(0x8006D0BC, func_8006D0BC) \
    RULE(param(11) >= 700) \
        X(0x8006D088, func_8006D088) \
    RULE(param(11) >= 900) \
        X(0x8006D054, func_8006D054) X(0x8006D124, func_8006D124) \
    RULE(param(12) >= 100) \
        X(0x80068510, func_80068510) \
    RULE(param(12) >= 500) \
        X(0x80064FB8, func_80064FB8) X(0x80065124, func_80065124) X(0x8006CE18, func_8006CE18) \
    RULE(param(12) >= 700) \
        X(0x8007755C, func_8007755C) X(0x800775C4, func_800775C4) \
    RULE(param(13) <= 300) \
        X(0x80068614, func_80068614) \
    RULE(param(13) >= 100) \
        X(0x80071574, func_80071574) \
    RULE(param(13) >= 300) \
        X(0x80067C64, func_80067C64) X(0x8006874C, func_8006874C) \
    RULE(param(13) >= 500) \
        X(0x80064F84, func_80064F84) X(0x800687B4, func_800687B4) X(0x8006CE4C, func_8006CE4C) \
    RULE(param(13) >= 700) \
        X(0x80077528, func_80077528) X(0x80077590, func_80077590) \
    RULE(param(14) >= 100) \
        X(0x800675BC, func_800675BC) \
    RULE(param(14) >= 200) \
        X(0x800674E0, func_800674E0) \
    RULE(param(14) >= 300) \
        X(0x800639BC, func_800639BC) X(0x800688F4, func_800688F4) \
    RULE(param(14) >= 500) \
        X(0x800639F0, func_800639F0) X(0x80065158, func_80065158) X(0x8006CE80, func_8006CE80) \
    RULE(param(15) <= 200) \
        X(0x80077D40, func_80077D40) \
    RULE(param(15) >= 200) \
        X(0x80077BD0, func_80077BD0) \
    RULE(param(15) >= 300) \
        X(0x80064EB8, func_80064EB8) \
    RULE(param(15) >= 500) \
        X(0x800651F4, func_800651F4) X(0x8006CEB4, func_8006CEB4) \
    RULE(param(16) <= 200) \
        X(0x80077D10, func_80077D10) \
    RULE(param(16) >= 100) \
        X(0x8006D694, func_8006D694) \
    RULE(param(16) >= 200) \
        X(0x80077B9C, func_80077B9C) \
    RULE(param(16) >= 300) \
        X(0x80065950, func_80065950) \
    RULE(param(16) >= 500) \
        X(0x800635B8, func_800635B8) X(0x80064F1C, func_80064F1C) X(0x8006518C, func_8006518C) \
        X(0x80067368, func_80067368) X(0x8006CEE8, func_8006CEE8) \
    RULE(param(16) >= 900) \
        X(0x80065778, func_80065778) X(0x800657AC, func_800657AC) X(0x800657E0, func_800657E0) \
    RULE(param(17) <= 300) \
        X(0x80068AD8, func_80068AD8) \
    RULE(param(17) >= 300) \
        X(0x80067900, func_80067900) X(0x80067AF8, func_80067AF8) X(0x80067B2C, func_80067B2C) \
    RULE(param(17) >= 500) \
        X(0x80063584, func_80063584) X(0x80065228, func_80065228) X(0x80068B08, func_80068B08) \
        X(0x80068B3C, func_80068B3C) X(0x80068BD0, func_80068BD0) X(0x80068C04, func_80068C04) \
        X(0x8006CF1C, func_8006CF1C) \
    RULE(param(18) <= 300) \
        X(0x80068CA8, func_80068CA8) \
    RULE(param(18) >= 300) \
        X(0x8006584C, func_8006584C) \
    RULE(param(18) >= 500) \
        X(0x800651C0, func_800651C0) X(0x8006CF50, func_8006CF50) \
    RULE(param(18) >= 700) \
        X(0x80065880, func_80065880) \
    RULE(param(19) <= 300) \
        X(0x80068D10, func_80068D10) \
    RULE(param(19) >= 500) \
        X(0x8006525C, func_8006525C) X(0x8006CF84, func_8006CF84) \
    RULE(param(20) <= 200) \
        X(0x80068D78, func_80068D78) \
    RULE(param(20) <= 700) \
        X(0x80074DE8, func_80074DE8) \
    RULE(param(20) >= 300) \
        X(0x80074D7C, func_80074D7C) \
    RULE(param(20) >= 500) \
        X(0x8006CFB8, func_8006CFB8) X(0x80074D48, func_80074D48) X(0x80076C74, func_80076C74) \
        X(0x80076CA8, func_80076CA8) \
    RULE(param(20) >= 700) \
        X(0x800650C0, func_800650C0) X(0x80065320, func_80065320) \
    RULE(param(21) >= 500) \
        X(0x8006CFEC, func_8006CFEC) \
    RULE(param(22) < 500) \
        X(0x800660D8, func_800660D8) \
    RULE(param(22) >= 100) \
        X(0x80067074, func_80067074) X(0x80068DA8, func_80068DA8) \
    RULE(param(22) >= 300) \
        X(0x80068404, func_80068404) X(0x80068644, func_80068644) X(0x80068678, func_80068678) \
        X(0x800686E4, func_800686E4) X(0x80068718, func_80068718) X(0x80068780, func_80068780) \
        X(0x800687E8, func_800687E8) X(0x80068DDC, func_80068DDC) X(0x8006B920, func_8006B920) \
        X(0x8006B988, func_8006B988) X(0x8006D6C8, func_8006D6C8) \
    RULE(param(22) >= 50) \
        X(0x800670A8, func_800670A8) X(0x800670DC, func_800670DC) \
    RULE(param(22) >= 500) \
        X(0x800660A4, func_800660A4) X(0x8006BAC8, func_8006BAC8) \
    RULE(param(22) >= 700) \
        X(0x8006D188, func_8006D188) \
    RULE(param(23) < 300) \
        X(0x8006BA98, func_8006BA98) X(0x8006F3DC, func_8006F3DC) \
    RULE(param(23) <= 500) \
        X(0x8006F798, func_8006F798) X(0x80076BB4, func_80076BB4) X(0x80076BE4, func_80076BE4) \
        X(0x80076C14, func_80076C14) X(0x80076C44, func_80076C44) \
    RULE(param(23) <= 700) \
        X(0x8006B518, func_8006B518) X(0x8006FEA8, func_8006FEA8) \
    RULE(param(23) <= 900) \
        X(0x8006F56C, func_8006F56C) \
    RULE(param(23) >= 300) \
        X(0x80063DE0, func_80063DE0) X(0x80068578, func_80068578) X(0x8006B6D4, func_8006B6D4) \
        X(0x8006B708, func_8006B708) X(0x8006BA64, func_8006BA64) X(0x8006F3A8, func_8006F3A8) \
        X(0x8006F440, func_8006F440) X(0x8006FBA8, func_8006FBA8) \
    RULE(param(23) >= 500) \
        X(0x80064330, func_80064330) X(0x80064604, func_80064604) X(0x80064868, func_80064868) \
        X(0x80064B64, func_80064B64) X(0x80064DF0, func_80064DF0) X(0x80064E84, func_80064E84) \
        X(0x80067008, func_80067008) X(0x800671E8, func_800671E8) X(0x800685E0, func_800685E0) \
        X(0x80068EB0, func_80068EB0) X(0x80068EE4, func_80068EE4) X(0x80068F18, func_80068F18) \
        X(0x8006B81C, func_8006B81C) X(0x8006B8EC, func_8006B8EC) X(0x8006B954, func_8006B954) \
        X(0x8006BAFC, func_8006BAFC) X(0x8006BB30, func_8006BB30) X(0x8006F1EC, func_8006F1EC) \
        X(0x8006F220, func_8006F220) X(0x8006F254, func_8006F254) X(0x8006F288, func_8006F288) \
        X(0x8006F2BC, func_8006F2BC) X(0x8006F2F0, func_8006F2F0) \
    RULE(param(23) >= 700) \
        X(0x80064F50, func_80064F50) X(0x80067334, func_80067334) X(0x800684DC, func_800684DC) \
        X(0x80068544, func_80068544) X(0x800685AC, func_800685AC) X(0x8006B548, func_8006B548) \
        X(0x8006B5DC, func_8006B5DC) X(0x8006B610, func_8006B610) X(0x8006B6A0, func_8006B6A0) \
        X(0x8006B850, func_8006B850) X(0x8006BB64, func_8006BB64) X(0x8006F324, func_8006F324) \
        X(0x8006F40C, func_8006F40C) X(0x8006F474, func_8006F474) X(0x8006F538, func_8006F538) \
        X(0x8006FFB4, func_8006FFB4) X(0x80075C9C, func_80075C9C) X(0x80076220, func_80076220) \
        X(0x80076254, func_80076254) \
    RULE(param(24) >= 500) \
        X(0x80065408, func_80065408) X(0x8006F660, func_8006F660) \
    RULE(param(24) >= 700) \
        X(0x800636A0, func_800636A0) X(0x800638EC, func_800638EC) X(0x800775F8, func_800775F8) \
        X(0x80077730, func_80077730) X(0x80077800, func_80077800) X(0x800778D0, func_800778D0) \
        X(0x800779A0, func_800779A0) X(0x80077EE0, func_80077EE0) \
    RULE(param(25) >= 300) \
        X(0x80068854, func_80068854) X(0x80068888, func_80068888) \
    RULE(param(25) >= 500) \
        X(0x800653D4, func_800653D4) X(0x8006F694, func_8006F694) \
    RULE(param(25) >= 700) \
        X(0x800636D4, func_800636D4) X(0x80063920, func_80063920) X(0x80065BBC, func_80065BBC) \
        X(0x8007762C, func_8007762C) X(0x80077764, func_80077764) X(0x80077834, func_80077834) \
        X(0x80077904, func_80077904) X(0x800779D4, func_800779D4) X(0x80077F14, func_80077F14) \
    RULE(param(26) >= 500) \
        X(0x800653A0, func_800653A0) X(0x8006F6C8, func_8006F6C8) \
    RULE(param(26) >= 700) \
        X(0x80063708, func_80063708) X(0x80063954, func_80063954) X(0x80065BF0, func_80065BF0) \
        X(0x80077660, func_80077660) X(0x80077798, func_80077798) X(0x80077868, func_80077868) \
        X(0x80077938, func_80077938) X(0x80077A08, func_80077A08) X(0x80077F48, func_80077F48) \
    RULE(param(27) >= 500) \
        X(0x8006F6FC, func_8006F6FC) \
    RULE(param(27) >= 700) \
        X(0x8006373C, func_8006373C) X(0x80063988, func_80063988) X(0x80077694, func_80077694) \
        X(0x800777CC, func_800777CC) X(0x8007789C, func_8007789C) X(0x8007796C, func_8007796C) \
        X(0x80077A3C, func_80077A3C) X(0x80077F7C, func_80077F7C) \
    RULE(param(28) == 999) \
        X(0x80069D3C, func_80069D3C) \
    RULE(param(29) == 999) \
        X(0x80069DC4, func_80069DC4) \
    RULE(param(34) < 1000) \
        X(0x8006D158, func_8006D158) \
    RULE(param(34) > 998) \
        X(0x80068E10, func_80068E10)

// One node's lastClass against a constant.
#define GAME_RULE_CLASS_TESTS(RULE, X) \
    RULE(lastClass(288) == 1) \
        X(0x80066DF0, func_80066DF0) X(0x80066E28, func_80066E28) \
    RULE(lastClass(289) == 0) \
        X(0x80065E94, func_80065E94) X(0x80065EFC, func_80065EFC) X(0x80065F64, func_80065F64) \
        X(0x80066108, func_80066108) X(0x80066170, func_80066170) X(0x800661D8, func_800661D8) \
        X(0x80066240, func_80066240) X(0x800662A8, func_800662A8) X(0x80066310, func_80066310) \
        X(0x80066344, func_80066344) X(0x80066DBC, func_80066DBC) X(0x8006778C, func_8006778C) \
        X(0x800677F4, func_800677F4) X(0x8006785C, func_8006785C) X(0x8006D2F8, func_8006D2F8) \
        X(0x8006E120, func_8006E120) \
    RULE(lastClass(290) == 0) \
        X(0x80066B4C, func_80066B4C) \
    RULE(lastClass(292) == 1) \
        X(0x80066E60, func_80066E60) X(0x80066E98, func_80066E98) \
    RULE(lastClass(293) == 0) \
        X(0x80074F38, func_80074F38) X(0x80074FBC, func_80074FBC) \
    RULE(lastClass(300) == 0) \
        X(0x8006ED10, func_8006ED10) \
    RULE(lastClass(302) == 0) \
        X(0x80065EC8, func_80065EC8) X(0x80065F30, func_80065F30) X(0x80065F98, func_80065F98) \
        X(0x8006613C, func_8006613C) X(0x800661A4, func_800661A4) X(0x8006620C, func_8006620C) \
        X(0x80066274, func_80066274) X(0x800662DC, func_800662DC) X(0x80067758, func_80067758) \
        X(0x800677C0, func_800677C0) X(0x80067828, func_80067828) X(0x8006D2C4, func_8006D2C4) \
        X(0x8006E154, func_8006E154) \
    RULE(lastClass(309) == 0) \
        X(0x80066728, func_80066728) X(0x8006D1F0, func_8006D1F0) X(0x8006D32C, func_8006D32C) \
    RULE(lastClass(309) == 1) \
        X(0x8006675C, func_8006675C) \
    RULE(lastClass(310) == 0) \
        X(0x8006681C, func_8006681C) \
    RULE(lastClass(312) == 0) \
        X(0x800663C8, func_800663C8) X(0x80066504, func_80066504) X(0x8006DF48, func_8006DF48) \
    RULE(lastClass(313) == 0) \
        X(0x800668A0, func_800668A0) X(0x80066974, func_80066974) X(0x8006DF7C, func_8006DF7C) \
    RULE(lastClass(316) == 0) \
        X(0x800663FC, func_800663FC) X(0x80066538, func_80066538) X(0x8006DFB0, func_8006DFB0) \
    RULE(lastClass(317) == 0) \
        X(0x80066430, func_80066430) X(0x8006656C, func_8006656C) X(0x8006E018, func_8006E018) \
    RULE(lastClass(319) == 0) \
        X(0x80066A48, func_80066A48) X(0x80066AB0, func_80066AB0) X(0x8006DFE4, func_8006DFE4) \
    RULE(lastClass(322) == 0) \
        X(0x80066A7C, func_80066A7C) X(0x80066AE4, func_80066AE4) X(0x8006E04C, func_8006E04C) \
    RULE(lastClass(323) == 0) \
        X(0x80066BE8, func_80066BE8) X(0x80067AC4, func_80067AC4) X(0x8006ED44, func_8006ED44) \
    RULE(lastClass(325) == 0) \
        X(0x80066C1C, func_80066C1C) X(0x8006ED78, func_8006ED78) \
    RULE(lastClass(326) == 0) \
        X(0x80066C50, func_80066C50) X(0x8006EDAC, func_8006EDAC) \
    RULE(lastClass(327) == 0) \
        X(0x80066D54, func_80066D54) X(0x8006EF1C, func_8006EF1C) \
    RULE(lastClass(334) == 0) \
        X(0x8006EE4C, func_8006EE4C) \
    RULE(lastClass(335) == 0) \
        X(0x80066CB8, func_80066CB8) X(0x8006EE80, func_8006EE80) \
    RULE(lastClass(338) == 0) \
        X(0x80066CEC, func_80066CEC) X(0x8006EEB4, func_8006EEB4) \
    RULE(lastClass(339) == 0) \
        X(0x80066D20, func_80066D20) X(0x8006EEE8, func_8006EEE8) \
    RULE(lastClass(342) == 0) \
        X(0x8006EFBC, func_8006EFBC) \
    RULE(lastClass(595) == 0) \
        X(0x80066C84, func_80066C84) X(0x8006EDE0, func_8006EDE0) \
    RULE(lastClass(595) == 1) \
        X(0x800667E4, func_800667E4) X(0x8006EE14, func_8006EE14) \
    RULE(lastClass(685) == 0) \
        X(0x80066D88, func_80066D88) X(0x8006EF50, func_8006EF50) \
    RULE(lastClass(685) == 1) \
        X(0x8006EF84, func_8006EF84) \
    RULE(lastClass(689) == 0) \
        X(0x8006F044, func_8006F044) \
    RULE(lastClass(693) == 0) \
        X(0x8006F078, func_8006F078) \
    RULE(lastClass(696) == 0) \
        X(0x8006F0AC, func_8006F0AC) \
    RULE(lastClass(699) == 0) \
        X(0x8006F0E0, func_8006F0E0) \
    RULE(lastClass(702) == 0) \
        X(0x8006F114, func_8006F114) \
    RULE(lastClass(702) == 1) \
        X(0x8006F148, func_8006F148) \
    RULE(lastClass(712) == 0) \
        X(0x8006D7D0, func_8006D7D0) \
    RULE(lastClass(717) == 0) \
        X(0x8006F180, func_8006F180) \
    RULE(lastClass(717) == 1) \
        X(0x8006F1B4, func_8006F1B4) \
    RULE(lastClass(887) == 0) \
        X(0x80069094, func_80069094) \
    RULE(lastClass(980) == 1) \
        X(0x8006F9A8, func_8006F9A8) X(0x8006F9E0, func_8006F9E0) X(0x8006FA18, func_8006FA18) \
    RULE(lastClass(1056) == 0) \
        X(0x8006FFE8, func_8006FFE8) X(0x8007012C, func_8007012C) \
    RULE(lastClass(1078) == 1) \
        X(0x80070A28, func_80070A28) \
    RULE(lastClass(1085) == 0) \
        X(0x8007150C, func_8007150C) \
    RULE(lastClass(1088) == 1) \
        X(0x800719D4, func_800719D4) \
    RULE(lastClass(1111) == 0) \
        X(0x80076FC8, func_80076FC8) \
    RULE(lastClass(1111) == 1) \
        X(0x80074024, func_80074024) \
    RULE(lastClass(1112) == 1) \
        X(0x800741BC, func_800741BC) \
    RULE(lastClass(1116) == 1) \
        X(0x80075B54, func_80075B54) \
    RULE(lastClass(1171) == 0) \
        X(0x80077484, func_80077484) \
    RULE(lastClass(1172) != 1) \
        X(0x80077034, func_80077034) \
    RULE(lastClass(1294) == 1) \
        X(0x800727FC, func_800727FC) \
    RULE(lastClass(1362) != 0) \
        X(0x80076D48, func_80076D48) \
    RULE(lastClass(1363) != 0) \
        X(0x80076D80, func_80076D80) \
    RULE(lastClass(1368) != 0) \
        X(0x80073B04, func_80073B04) \
    RULE(lastClass(1368) == 0) \
        X(0x80077C70, func_80077C70) \
    RULE(lastClass(1405) == 1) \
        X(0x8006D65C, func_8006D65C) \
    RULE(lastClass(1479) != 0) \
        X(0x80077ABC, func_80077ABC) \
    RULE(lastClass(1684) == 0) \
        X(0x80062CA8, func_80062CA8) \
    RULE(lastClass(1712) == 1) \
        X(0x800774B8, func_800774B8) \
    RULE(lastClass(1821) != 0) \
        X(0x8006D624, func_8006D624)

// One node's actCount against a constant.
#define GAME_RULE_COUNT_TESTS(RULE, X) \
    RULE(actCount(1) > 1) \
        X(0x8006721C, func_8006721C) X(0x80067254, func_80067254) \
    RULE(actCount(2) > 1) \
        X(0x800672FC, func_800672FC) \
    RULE(actCount(11) > 1) \
        X(0x8006728C, func_8006728C) \
    RULE(actCount(13) > 1) \
        X(0x800672C4, func_800672C4) \
    RULE(actCount(19) > 1) \
        X(0x80067470, func_80067470) X(0x800674A8, func_800674A8) \
    RULE(actCount(33) == 2) \
        X(0x80067890, func_80067890) \
    RULE(actCount(33) > 2) \
        X(0x800678C8, func_800678C8) \
    RULE(actCount(53) > 1) \
        X(0x80067BC4, func_80067BC4) \
    RULE(actCount(100) > 1) \
        X(0x800686AC, func_800686AC) \
    RULE(actCount(115) > 1) \
        X(0x8006881C, func_8006881C) \
    RULE(actCount(129) > 1) \
        X(0x80068928, func_80068928) \
    RULE(actCount(147) > 1) \
        X(0x80068A14, func_80068A14) \
    RULE(actCount(169) > 1) \
        X(0x80068AA0, func_80068AA0) \
    RULE(actCount(193) > 1) \
        X(0x80068C38, func_80068C38) \
    RULE(actCount(213) > 1) \
        X(0x80068CD8, func_80068CD8) \
    RULE(actCount(237) > 1) \
        X(0x80068D40, func_80068D40) \
    RULE(actCount(246) > 1) \
        X(0x80068E44, func_80068E44) \
    RULE(actCount(288) > 1) \
        X(0x80065E24, func_80065E24) \
    RULE(actCount(290) > 1) \
        X(0x80065E5C, func_80065E5C) \
    RULE(actCount(292) > 1) \
        X(0x800665F0, func_800665F0) \
    RULE(actCount(304) > 1) \
        X(0x80065FCC, func_80065FCC) \
    RULE(actCount(505) > 2) \
        X(0x8006B73C, func_8006B73C) \
    RULE(actCount(513) > 1) \
        X(0x8006B7AC, func_8006B7AC) \
    RULE(actCount(514) > 1) \
        X(0x8006B774, func_8006B774) \
    RULE(actCount(516) > 1) \
        X(0x8006B7E4, func_8006B7E4) \
    RULE(actCount(598) > 1) \
        X(0x80066ED0, func_80066ED0) \
    RULE(actCount(612) > 1) \
        X(0x8006703C, func_8006703C) \
    RULE(actCount(723) <= 2) \
        X(0x8006717C, func_8006717C) \
    RULE(actCount(729) > 2) \
        X(0x80067144, func_80067144) \
    RULE(actCount(733) > 1) \
        X(0x800671B0, func_800671B0) \
    RULE(actCount(739) > 1) \
        X(0x8006739C, func_8006739C) \
    RULE(actCount(756) > 1) \
        X(0x80067624, func_80067624) \
    RULE(actCount(777) > 1) \
        X(0x80067988, func_80067988) \
    RULE(actCount(833) == 2) \
        X(0x8006846C, func_8006846C) \
    RULE(actCount(833) > 2) \
        X(0x800684A4, func_800684A4) \
    RULE(actCount(849) > 2) \
        X(0x800688BC, func_800688BC) \
    RULE(actCount(871) > 1) \
        X(0x80068C70, func_80068C70) \
    RULE(actCount(893) > 1) \
        X(0x80069BC8, func_80069BC8) \
    RULE(actCount(898) > 1) \
        X(0x8006A8F8, func_8006A8F8) \
    RULE(actCount(912) > 1) \
        X(0x80068FAC, func_80068FAC) \
    RULE(actCount(918) == 4) \
        X(0x8006B9F4, func_8006B9F4) \
    RULE(actCount(918) > 1) \
        X(0x8006BA2C, func_8006BA2C) \
    RULE(actCount(918) > 4) \
        X(0x8006B9BC, func_8006B9BC) \
    RULE(actCount(922) > 1) \
        X(0x8006BB98, func_8006BB98) X(0x8006BBD0, func_8006BBD0) \
    RULE(actCount(955) > 1) \
        X(0x8006F59C, func_8006F59C) \
    RULE(actCount(957) > 1) \
        X(0x80069C58, func_80069C58) \
    RULE(actCount(959) > 1) \
        X(0x8006A988, func_8006A988) \
    RULE(actCount(968) > 1) \
        X(0x8006F760, func_8006F760) \
    RULE(actCount(979) > 1) \
        X(0x8006F7C8, func_8006F7C8) \
    RULE(actCount(982) == 1) \
        X(0x8006FA50, func_8006FA50) \
    RULE(actCount(989) >= 10) \
        X(0x8006FCFC, func_8006FCFC) \
    RULE(actCount(1059) > 1) \
        X(0x80070270, func_80070270) \
    RULE(actCount(1100) == 2) \
        X(0x80072340, func_80072340) \
    RULE(actCount(1100) > 1) \
        X(0x800723B0, func_800723B0) X(0x800723E8, func_800723E8) \
    RULE(actCount(1100) > 2) \
        X(0x80072378, func_80072378) \
    RULE(actCount(1110) == 2) \
        X(0x800739EC, func_800739EC) \
    RULE(actCount(1110) == 3) \
        X(0x80073A24, func_80073A24) \
    RULE(actCount(1110) == 4) \
        X(0x80073A5C, func_80073A5C) \
    RULE(actCount(1110) == 5) \
        X(0x80073A94, func_80073A94) \
    RULE(actCount(1110) > 1) \
        X(0x80073890, func_80073890) \
    RULE(actCount(1110) > 5) \
        X(0x80073ACC, func_80073ACC) \
    RULE(actCount(1114) > 1) \
        X(0x80074DB0, func_80074DB0) \
    RULE(actCount(1124) <= 3) \
        X(0x80075BC0, func_80075BC0) \
    RULE(actCount(1128) > 2) \
        X(0x80075C2C, func_80075C2C) \
    RULE(actCount(1129) > 2) \
        X(0x80075BF4, func_80075BF4) X(0x80075C64, func_80075C64) \
    RULE(actCount(1135) > 1) \
        X(0x80076580, func_80076580) \
    RULE(actCount(1143) > 1) \
        X(0x80076ADC, func_80076ADC) \
    RULE(actCount(1152) <= 2) \
        X(0x8006CC28, func_8006CC28) \
    RULE(actCount(1152) > 1) \
        X(0x8006CBB8, func_8006CBB8) \
    RULE(actCount(1152) > 2) \
        X(0x8006CBF0, func_8006CBF0) \
    RULE(actCount(1154) > 1) \
        X(0x8006CC5C, func_8006CC5C) \
    RULE(actCount(1170) > 1) \
        X(0x80076F90, func_80076F90) \
    RULE(actCount(1174) == 1) \
        X(0x800774F0, func_800774F0) \
    RULE(actCount(1271) > 1) \
        X(0x80076B7C, func_80076B7C) \
    RULE(actCount(1293) > 1) \
        X(0x800725E8, func_800725E8) \
    RULE(actCount(1294) == 0) \
        X(0x80072794, func_80072794) \
    RULE(actCount(1294) > 0) \
        X(0x800727C8, func_800727C8) \
    RULE(actCount(1295) > 1) \
        X(0x80072CB0, func_80072CB0) \
    RULE(actCount(1300) > 1) \
        X(0x80076308, func_80076308) \
    RULE(actCount(1301) > 1) \
        X(0x80076444, func_80076444) \
    RULE(actCount(1304) > 0) \
        X(0x8007332C, func_8007332C) \
    RULE(actCount(1305) == 1) \
        X(0x80072654, func_80072654) X(0x8007268C, func_8007268C) \
    RULE(actCount(1308) == 2) \
        X(0x80072454, func_80072454) \
    RULE(actCount(1308) > 2) \
        X(0x8007248C, func_8007248C) \
    RULE(actCount(1315) > 1) \
        X(0x800729D4, func_800729D4) \
    RULE(actCount(1336) > 1) \
        X(0x80073824, func_80073824) \
    RULE(actCount(1356) == 0) \
        X(0x80076D14, func_80076D14) \
    RULE(actCount(1359) > 1) \
        X(0x80076DB8, func_80076DB8) \
    RULE(actCount(1361) > 1) \
        X(0x80076CDC, func_80076CDC) \
    RULE(actCount(1367) > 1) \
        X(0x80076FFC, func_80076FFC) \
    RULE(actCount(1372) == 2) \
        X(0x8007713C, func_8007713C) \
    RULE(actCount(1372) > 2) \
        X(0x80077104, func_80077104) \
    RULE(actCount(1373) == 2) \
        X(0x8007744C, func_8007744C) \
    RULE(actCount(1373) > 2) \
        X(0x80077414, func_80077414) \
    RULE(actCount(1377) > 2) \
        X(0x80077CD8, func_80077CD8) \
    RULE(actCount(1386) > 1) \
        X(0x80077AF4, func_80077AF4) \
    RULE(actCount(1390) > 1) \
        X(0x80077B2C, func_80077B2C) \
    RULE(actCount(1396) == 2) \
        X(0x8006D394, func_8006D394) \
    RULE(actCount(1396) > 2) \
        X(0x8006D3CC, func_8006D3CC) \
    RULE(actCount(1408) > 1) \
        X(0x8006D6FC, func_8006D6FC) \
    RULE(actCount(1436) > 1) \
        X(0x80065B84, func_80065B84) \
    RULE(actCount(1446) == 1) \
        X(0x80065918, func_80065918) X(0x80065984, func_80065984) X(0x800659BC, func_800659BC) \
    RULE(actCount(1458) > 1) \
        X(0x80077B64, func_80077B64) \
    RULE(actCount(1470) > 1) \
        X(0x80064044, func_80064044) \
    RULE(actCount(1496) == 1) \
        X(0x80063D38, func_80063D38) X(0x80063D70, func_80063D70) X(0x80063DA8, func_80063DA8) \
    RULE(actCount(1500) == 1) \
        X(0x80063E64, func_80063E64) \
    RULE(actCount(1502) == 1) \
        X(0x80063F34, func_80063F34) \
    RULE(actCount(1502) > 1) \
        X(0x80063ECC, func_80063ECC) \
    RULE(actCount(1504) > 2) \
        X(0x8006501C, func_8006501C) X(0x80065054, func_80065054) \
    RULE(actCount(1505) == 1) \
        X(0x80063F6C, func_80063F6C) \
    RULE(actCount(1507) == 1) \
        X(0x80063FD8, func_80063FD8) \
    RULE(actCount(1521) == 1) \
        X(0x80065814, func_80065814) \
    RULE(actCount(1525) == 1) \
        X(0x80077C38, func_80077C38) \
    RULE(actCount(1542) == 1) \
        X(0x800637F8, func_800637F8) X(0x80063830, func_80063830) \
    RULE(actCount(1552) == 1) \
        X(0x80063338, func_80063338) \
    RULE(actCount(1554) == 1) \
        X(0x80063370, func_80063370) \
    RULE(actCount(1562) == 1) \
        X(0x800631C0, func_800631C0) \
    RULE(actCount(1564) == 1) \
        X(0x8006322C, func_8006322C) X(0x80063264, func_80063264) X(0x8006329C, func_8006329C) \
    RULE(actCount(1569) == 1) \
        X(0x800630E0, func_800630E0) X(0x80063150, func_80063150) X(0x80063188, func_80063188) \
    RULE(actCount(1569) > 1) \
        X(0x80063074, func_80063074) \
    RULE(actCount(1569) > 2) \
        X(0x80063118, func_80063118) \
    RULE(actCount(1572) > 1) \
        X(0x800642F8, func_800642F8) \
    RULE(actCount(1576) == 2) \
        X(0x800643D4, func_800643D4) \
    RULE(actCount(1576) == 3) \
        X(0x8006439C, func_8006439C) \
    RULE(actCount(1576) > 1) \
        X(0x80074AD0, func_80074AD0) \
    RULE(actCount(1576) > 2) \
        X(0x80064364, func_80064364) \
    RULE(actCount(1581) > 0) \
        X(0x80075CD0, func_80075CD0) X(0x80075D04, func_80075D04) \
    RULE(actCount(1581) > 1) \
        X(0x80064638, func_80064638) \
    RULE(actCount(1586) == 2) \
        X(0x800648D4, func_800648D4) \
    RULE(actCount(1586) > 2) \
        X(0x8006489C, func_8006489C) \
    RULE(actCount(1587) > 1) \
        X(0x80062E54, func_80062E54) \
    RULE(actCount(1598) == 1) \
        X(0x80073400, func_80073400) \
    RULE(actCount(1599) == 1) \
        X(0x800734C0, func_800734C0) \
    RULE(actCount(1600) > 1) \
        X(0x80073438, func_80073438) \
    RULE(actCount(1601) == 1) \
        X(0x8007355C, func_8007355C) \
    RULE(actCount(1603) == 1) \
        X(0x800735C8, func_800735C8) \
    RULE(actCount(1617) > 2) \
        X(0x800771DC, func_800771DC) X(0x80077214, func_80077214) X(0x8007724C, func_8007724C) \
    RULE(actCount(1619) == 1) \
        X(0x80076E78, func_80076E78) X(0x80076EB0, func_80076EB0) X(0x80076EE8, func_80076EE8) \
        X(0x80076F20, func_80076F20) X(0x80076F58, func_80076F58) \
    RULE(actCount(1619) > 1) \
        X(0x80076E40, func_80076E40) \
    RULE(actCount(1647) > 1) \
        X(0x8006BC08, func_8006BC08) \
    RULE(actCount(1671) > 1) \
        X(0x8006C880, func_8006C880) \
    RULE(actCount(1684) > 1) \
        X(0x80062C38, func_80062C38) \
    RULE(actCount(1685) > 1) \
        X(0x80062CDC, func_80062CDC) \
    RULE(actCount(1686) > 1) \
        X(0x80062D14, func_80062D14) \
    RULE(actCount(1687) > 1) \
        X(0x80062D4C, func_80062D4C) \
    RULE(actCount(1704) > 1) \
        X(0x80062D84, func_80062D84) \
    RULE(actCount(1705) > 1) \
        X(0x80062DBC, func_80062DBC) \
    RULE(actCount(1733) > 1) \
        X(0x80062C70, func_80062C70) \
    RULE(actCount(1738) == 0) \
        X(0x80073704, func_80073704) \
    RULE(actCount(1742) == 0) \
        X(0x800776C8, func_800776C8) X(0x800776FC, func_800776FC) \
    RULE(actCount(1743) == 0) \
        X(0x80065C24, func_80065C24) \
    RULE(actCount(1763) > 1) \
        X(0x8006D880, func_8006D880) \
    RULE(actCount(1868) > 1) \
        X(0x800654C0, func_800654C0)

// Tests of the kinds above joined by && and ||.
#define GAME_RULE_COMPOUND_TESTS(RULE, X) \
    RULE(lastClass(999) == 0 || lastClass(1000) == 0 || param(16) >= 300) \
        X(0x8006346C, func_8006346C) \
    RULE(actCount(1511) == 1 && lastClass(999) != 0 && lastClass(1000) != 0 && param(16) < 300) \
        X(0x800634E4, func_800634E4) \
    RULE(param(3) >= 900 && param(4) >= 900) \
        X(0x8006361C, func_8006361C) \
    RULE(param(8) >= 500 && param(9) >= 500) \
        X(0x800637A4, func_800637A4) X(0x80063898, func_80063898) \
    RULE(lastClass(314) == 0 || lastClass(318) == 0) \
        X(0x80063E14, func_80063E14) \
    RULE(flag(208) && !flag(10)) \
        X(0x8006407C, func_8006407C) \
    RULE(param(34) >= 100 && !flag(10)) \
        X(0x80064100, func_80064100) X(0x8006440C, func_8006440C) X(0x80064670, func_80064670) \
        X(0x8006493C, func_8006493C) X(0x80064BF8, func_80064BF8) \
    RULE(actCount(1471) > 0 && actCount(1577) > 0 && actCount(1582) > 0 && actCount(1587) > 0 && actCount(1592) > 0 && flag(175) && lastClass(1736) != 0) \
        X(0x80064160, func_80064160) X(0x8006422C, func_8006422C) X(0x8006446C, func_8006446C) \
        X(0x80064538, func_80064538) X(0x800646D0, func_800646D0) X(0x8006479C, func_8006479C) \
        X(0x8006499C, func_8006499C) X(0x80064A68, func_80064A68) X(0x80064C58, func_80064C58) \
        X(0x80064D24, func_80064D24) \
    RULE(param(15) <= 300 && param(20) <= 500) \
        X(0x80065354, func_80065354) \
    RULE(flag(108) && !flag(111)) \
        X(0x8006543C, func_8006543C) \
    RULE(lastClass(982) == 0 || lastClass(988) == 1) \
        X(0x800654F8, func_800654F8) \
    RULE(param(6) <= 700 && param(6) > 300) \
        X(0x80065580, func_80065580) \
    RULE(param(7) <= 700 && param(7) > 300) \
        X(0x80065600, func_80065600) \
    RULE(actCount(1436) > 1 && param(24) >= 700) \
        X(0x800659F4, func_800659F4) \
    RULE(actCount(1436) > 1 && param(25) >= 700) \
        X(0x80065A58, func_80065A58) \
    RULE(actCount(1436) > 1 && param(26) >= 700) \
        X(0x80065ABC, func_80065ABC) \
    RULE(actCount(1436) > 1 && param(27) >= 700) \
        X(0x80065B20, func_80065B20) \
    RULE(param(15) >= 700 && flag(149)) \
        X(0x80065C58, func_80065C58) \
    RULE(param(24) >= 700 && param(24) <= 800) \
        X(0x80065CE8, func_80065CE8) \
    RULE(param(25) >= 700 && param(25) <= 800) \
        X(0x80065D34, func_80065D34) \
    RULE(param(26) >= 700 && param(26) <= 800) \
        X(0x80065D84, func_80065D84) \
    RULE(param(27) >= 700 && param(27) <= 800) \
        X(0x80065DD4, func_80065DD4) \
    RULE(param(25) > 600 && param(25) <= 700) \
        X(0x80066004, func_80066004) \
    RULE(param(25) >= 500 && param(25) <= 600) \
        X(0x80066054, func_80066054) \
    RULE(lastClass(289) == 0 && lastClass(309) == 0) \
        X(0x80066378, func_80066378) X(0x800664B4, func_800664B4) X(0x8006D224, func_8006D224) \
    RULE(lastClass(289) == 0 && lastClass(290) == 0) \
        X(0x80066464, func_80066464) X(0x800665A0, func_800665A0) X(0x8006DE08, func_8006DE08) \
    RULE(lastClass(290) == 0 || lastClass(309) == 0 || lastClass(312) == 0 || lastClass(313) == 0) \
        X(0x80066628, func_80066628) \
    RULE(lastClass(316) == 0 || lastClass(319) == 0 || lastClass(317) == 0 || lastClass(322) == 0) \
        X(0x800666A8, func_800666A8) X(0x80066F88, func_80066F88) \
    RULE(lastClass(309) == 0 || lastClass(290) == 0) \
        X(0x80066794, func_80066794) X(0x80066850, func_80066850) \
    RULE(lastClass(302) == 0 && lastClass(309) == 0) \
        X(0x800668D4, func_800668D4) X(0x800669A8, func_800669A8) X(0x8006D274, func_8006D274) \
    RULE(lastClass(302) == 0 && lastClass(290) == 0) \
        X(0x80066924, func_80066924) X(0x800669F8, func_800669F8) X(0x8006DE58, func_8006DE58) \
    RULE(lastClass(290) == 0 || lastClass(308) == 0 || lastClass(312) == 0 || lastClass(313) == 0) \
        X(0x80066F08, func_80066F08) \
    RULE(actCount(20) > 2 && lastClass(302) == 0) \
        X(0x80067514, func_80067514) \
    RULE(param(5) >= 50 && param(6) >= 50) \
        X(0x80067568, func_80067568) \
    RULE(param(5) >= 150 && param(6) >= 150) \
        X(0x8006765C, func_8006765C) X(0x80067934, func_80067934) \
    RULE(param(5) >= 200 && param(6) >= 200) \
        X(0x800676B0, func_800676B0) \
    RULE(param(5) >= 300 && param(6) >= 300) \
        X(0x80067704, func_80067704) \
    RULE(actCount(53) > 1 && param(7) >= 100) \
        X(0x80067B60, func_80067B60) \
    RULE(param(10) >= 300 && param(5) >= 150 && param(6) >= 150) \
        X(0x80067CCC, func_80067CCC) \
    RULE(param(10) >= 300 && param(11) >= 300) \
        X(0x80067D70, func_80067D70) X(0x80067EC0, func_80067EC0) \
    RULE(param(10) >= 600 && param(11) >= 600) \
        X(0x80067DC4, func_80067DC4) X(0x80067F14, func_80067F14) \
    RULE(param(10) >= 500 && param(11) >= 500) \
        X(0x80067E18, func_80067E18) \
    RULE(param(10) >= 400 && param(11) >= 400) \
        X(0x80067E6C, func_80067E6C) \
    RULE(param(11) >= 300 && param(5) >= 300 && param(6) >= 300) \
        X(0x80067F68, func_80067F68) \
    RULE(param(11) >= 400 && param(5) >= 400 && param(6) >= 400) \
        X(0x8006800C, func_8006800C) X(0x8006822C, func_8006822C) \
    RULE(param(11) >= 500 && param(5) >= 500 && param(6) >= 500) \
        X(0x800680B0, func_800680B0) X(0x8006829C, func_8006829C) \
    RULE(param(11) >= 600 && param(5) >= 600 && param(6) >= 600) \
        X(0x80068154, func_80068154) X(0x8006830C, func_8006830C) \
    RULE(param(10) >= 100 && param(11) >= 100) \
        X(0x800683B0, func_800683B0) \
    RULE(param(23) >= 700 || param(2) >= 900) \
        X(0x800689C0, func_800689C0) \
    RULE(param(24) >= 700 || param(2) >= 900) \
        X(0x80068A4C, func_80068A4C) \
    RULE(lastClass(1799) != 2 && lastClass(1803) != 2) \
        X(0x80068B70, func_80068B70) \
    RULE(lastClass(894) != 0 && lastClass(899) != 0) \
        X(0x80068FE4, func_80068FE4) X(0x8006903C, func_8006903C) \
    RULE((lastClass(907) == 1 && lastClass(893) == 1 && lastClass(898) == 1) || \
         (lastClass(907) == 1 && lastClass(957) == 1 && lastClass(959) == 1) || \
         (lastClass(907) == 1 && lastClass(893) == 1 && lastClass(959) == 1) || \
         (lastClass(907) == 1 && lastClass(957) == 1 && lastClass(898) == 1) || \
         (lastClass(1885) == 1 && lastClass(893) == 1 && lastClass(898) == 1) || \
         (lastClass(1885) == 1 && lastClass(957) == 1 && lastClass(959) == 1) || \
         (lastClass(1885) == 1 && lastClass(893) == 1 && lastClass(959) == 1) || \
         (lastClass(1885) == 1 && lastClass(957) == 1 && lastClass(898) == 1)) \
        X(0x800690C8, func_800690C8) X(0x80069388, func_80069388) X(0x80069648, func_80069648) \
        X(0x80069908, func_80069908) X(0x80069DF8, func_80069DF8) X(0x8006A0B8, func_8006A0B8) \
        X(0x8006A378, func_8006A378) X(0x8006A638, func_8006A638) X(0x8006AA18, func_8006AA18) \
        X(0x8006ACD8, func_8006ACD8) X(0x8006AF98, func_8006AF98) X(0x8006B258, func_8006B258) \
    RULE(lastClass(887) != 0 && lastClass(899) != 0) \
        X(0x80069C00, func_80069C00) X(0x80069C90, func_80069C90) \
    RULE(param(28) == 999 && param(0) == 999) \
        X(0x80069CE8, func_80069CE8) \
    RULE(param(29) == 999 && param(1) == 999) \
        X(0x80069D70, func_80069D70) \
    RULE(lastClass(887) != 0 && lastClass(894) != 0) \
        X(0x8006A930, func_8006A930) X(0x8006A9C0, func_8006A9C0) \
    RULE(actCount(511) > 2 && param(23) < 700) \
        X(0x8006B57C, func_8006B57C) \
    RULE(lastClass(505) == 0 && param(23) < 700) \
        X(0x8006B644, func_8006B644) \
    RULE(flag(109) && lastClass(302) == 0) \
        X(0x8006C720, func_8006C720) \
    RULE(flag(109) && lastClass(289) == 0) \
        X(0x8006C770, func_8006C770) \
    RULE(param(14) >= 300 && param(12) >= 300) \
        X(0x8006CC94, func_8006CC94) \
    RULE(param(5) >= 500 || param(6) >= 500) \
        X(0x8006CD1C, func_8006CD1C) \
    RULE(param(8) >= 500 || param(9) >= 500) \
        X(0x8006CD70, func_8006CD70) \
    RULE(param(10) >= 300 || param(11) >= 300) \
        X(0x8006CDC4, func_8006CDC4) \
    RULE(param(9) >= 500 && param(15) >= 500 && !flag(206)) \
        X(0x8006D498, func_8006D498) X(0x800754B8, func_800754B8) \
    RULE((param(9) >= 300 && lastClass(1819) == 1) || (param(9) >= 300 && lastClass(1820) == 1)) \
        X(0x8006D514, func_8006D514) \
    RULE(lastClass(313) == 0 && lastClass(319) == 0 && lastClass(322) == 0) \
        X(0x8006D768, func_8006D768) \
    RULE(param(3) >= 300 && param(4) >= 300 && flag(207)) \
        X(0x8006D804, func_8006D804) \
    RULE(param(3) >= 700 && param(4) >= 700) \
        X(0x8006D8B8, func_8006D8B8) X(0x8006D90C, func_8006D90C) \
    RULE(param(3) >= 900 && param(4) >= 900 && flag(2)) \
        X(0x8006D960, func_8006D960) \
    RULE(param(3) >= 900 && param(4) >= 900 && flag(205)) \
        X(0x8006D9DC, func_8006D9DC) \
    RULE(lastClass(289) == 0 && lastClass(290) == 0 && lastClass(314) == 0) \
        X(0x8006DA88, func_8006DA88) \
    RULE(lastClass(302) == 0 && lastClass(290) == 0 && lastClass(318) == 0) \
        X(0x8006DAF0, func_8006DAF0) \
    RULE(lastClass(289) == 0 && lastClass(308) == 0 && lastClass(314) == 0) \
        X(0x8006DB58, func_8006DB58) \
    RULE(lastClass(302) == 0 && lastClass(308) == 0 && lastClass(318) == 0) \
        X(0x8006DBC0, func_8006DBC0) \
    RULE(lastClass(312) == 0 && lastClass(314) == 0) \
        X(0x8006DC28, func_8006DC28) \
    RULE(lastClass(313) == 0 && lastClass(318) == 0) \
        X(0x8006DC78, func_8006DC78) \
    RULE(lastClass(316) == 0 && lastClass(314) == 0) \
        X(0x8006DCC8, func_8006DCC8) \
    RULE(lastClass(319) == 0 && lastClass(320) == 0) \
        X(0x8006DD18, func_8006DD18) \
    RULE(lastClass(317) == 0 && lastClass(314) == 0) \
        X(0x8006DD68, func_8006DD68) \
    RULE(lastClass(322) == 0 && lastClass(320) == 0) \
        X(0x8006DDB8, func_8006DDB8) \
    RULE(lastClass(289) == 0 && lastClass(308) == 0) \
        X(0x8006DEA8, func_8006DEA8) \
    RULE(lastClass(302) == 0 && lastClass(308) == 0) \
        X(0x8006DEF8, func_8006DEF8) \
    RULE(lastClass(289) == 0 && lastClass(310) == 0) \
        X(0x8006E080, func_8006E080) \
    RULE(lastClass(302) == 0 && lastClass(310) == 0) \
        X(0x8006E0D0, func_8006E0D0) \
    RULE((lastClass(289) == 0 && lastClass(290) == 0 && lastClass(314) == 0) || \
         (lastClass(302) == 0 && lastClass(290) == 0 && lastClass(318) == 0) || \
         (lastClass(289) == 0 && lastClass(308) == 0 && lastClass(314) == 0) || \
         (lastClass(302) == 0 && lastClass(308) == 0 && lastClass(318) == 0) || \
         (lastClass(312) == 0 && lastClass(314) == 0) || \
         (lastClass(313) == 0 && lastClass(318) == 0) || \
         (lastClass(316) == 0 && lastClass(314) == 0) || \
         (lastClass(319) == 0 && lastClass(320) == 0) || \
         (lastClass(317) == 0 && lastClass(314) == 0) || \
         (lastClass(322) == 0 && lastClass(320) == 0) || \
         (lastClass(289) == 0 && lastClass(290) == 0) || \
         (lastClass(302) == 0 && lastClass(290) == 0) || \
         (lastClass(289) == 0 && lastClass(308) == 0) || \
         (lastClass(302) == 0 && lastClass(308) == 0) || \
         lastClass(312) == 0 || \
         lastClass(313) == 0 || \
         lastClass(316) == 0 || \
         lastClass(319) == 0 || \
         lastClass(317) == 0 || \
         lastClass(322) == 0) \
        X(0x8006E188, func_8006E188) \
    RULE(lastClass(293) == 0 && lastClass(299) == 0) \
        X(0x8006E538, func_8006E538) \
    RULE(lastClass(293) == 0 && lastClass(328) == 0) \
        X(0x8006E588, func_8006E588) \
    RULE(lastClass(293) == 0 && lastClass(329) == 0) \
        X(0x8006E5D8, func_8006E5D8) \
    RULE(lastClass(293) == 0 && lastClass(330) == 0) \
        X(0x8006E628, func_8006E628) \
    RULE(lastClass(293) == 0 && lastClass(331) == 0) \
        X(0x8006E678, func_8006E678) \
    RULE(lastClass(293) == 0 && lastClass(331) == 1) \
        X(0x8006E6C8, func_8006E6C8) \
    RULE(lastClass(295) == 0 && lastClass(333) == 0) \
        X(0x8006E71C, func_8006E71C) \
    RULE(lastClass(295) == 0 && lastClass(680) == 0) \
        X(0x8006E76C, func_8006E76C) \
    RULE(lastClass(295) == 0 && lastClass(349) == 0) \
        X(0x8006E7BC, func_8006E7BC) \
    RULE(lastClass(295) == 0 && lastClass(353) == 0) \
        X(0x8006E80C, func_8006E80C) \
    RULE(lastClass(295) == 0 && lastClass(353) == 1) \
        X(0x8006E85C, func_8006E85C) \
    RULE(lastClass(295) == 1 && lastClass(341) == 0) \
        X(0x8006E8B0, func_8006E8B0) \
    RULE(lastClass(295) == 1 && lastClass(710) == 0) \
        X(0x8006E904, func_8006E904) \
    RULE(lastClass(295) == 1 && lastClass(712) == 0) \
        X(0x8006E958, func_8006E958) \
    RULE(lastClass(295) == 1 && lastClass(712) == 1) \
        X(0x8006E9AC, func_8006E9AC) \
    RULE((lastClass(293) == 0 && lastClass(299) == 0) || \
         (lastClass(293) == 0 && lastClass(328) == 0) || \
         (lastClass(293) == 0 && lastClass(329) == 0) || \
         (lastClass(293) == 0 && lastClass(330) == 0) || \
         (lastClass(293) == 0 && lastClass(331) == 0) || \
         (lastClass(293) == 0 && lastClass(331) == 1) || \
         (lastClass(295) == 0 && lastClass(333) == 0) || \
         (lastClass(295) == 0 && lastClass(680) == 0) || \
         (lastClass(295) == 0 && lastClass(349) == 0) || \
         (lastClass(295) == 0 && lastClass(353) == 0) || \
         (lastClass(295) == 0 && lastClass(353) == 1) || \
         (lastClass(295) == 1 && lastClass(341) == 0) || \
         (lastClass(295) == 1 && lastClass(710) == 0) || \
         (lastClass(295) == 1 && lastClass(712) == 0) || \
         (lastClass(295) == 1 && lastClass(712) == 1)) \
        X(0x8006EA04, func_8006EA04) \
    RULE(lastClass(344) == 0 || lastClass(344) == 1) \
        X(0x8006EFF0, func_8006EFF0) \
    RULE(param(23) >= 300 && param(23) < 700) \
        X(0x8006F358, func_8006F358) \
    RULE(param(7) <= 500 && actCount(1397) > 1) \
        X(0x8006F4A8, func_8006F4A8) \
    RULE(param(24) >= 500 || param(25) >= 500 || param(26) >= 500 || param(27) >= 500) \
        X(0x8006F5D4, func_8006F5D4) \
    RULE(lastClass(980) == 1 && lastClass(982) == 1 && lastClass(976) == 1 && lastClass(999) == 1) \
        X(0x8006F834, func_8006F834) X(0x8006F8C4, func_8006F8C4) X(0x8006FA88, func_8006FA88) \
        X(0x8006FB18, func_8006FB18) X(0x8006FBDC, func_8006FBDC) X(0x8006FC6C, func_8006FC6C) \
        X(0x8006FD34, func_8006FD34) X(0x8006FDC4, func_8006FDC4) \
    RULE(param(7) >= 500 && param(15) >= 500) \
        X(0x8006F954, func_8006F954) X(0x80070E28, func_80070E28) X(0x80070E7C, func_80070E7C) \
    RULE(lastClass(983) == 0 || lastClass(988) == 1) \
        X(0x8006FE54, func_8006FE54) X(0x8006FED8, func_8006FED8) X(0x8006FF2C, func_8006FF2C) \
    RULE(lastClass(1056) == 0 && lastClass(1061) == 0 && lastClass(1051) == 1 && lastClass(1063) == 1) \
        X(0x8007001C, func_8007001C) X(0x800700A4, func_800700A4) X(0x80070160, func_80070160) \
        X(0x800701E8, func_800701E8) X(0x800702A8, func_800702A8) X(0x80070330, func_80070330) \
        X(0x800703B8, func_800703B8) X(0x80070440, func_80070440) X(0x800704C8, func_800704C8) \
        X(0x80070550, func_80070550) X(0x800705D8, func_800705D8) X(0x80070660, func_80070660) \
        X(0x800706E8, func_800706E8) X(0x80070770, func_80070770) X(0x800707F8, func_800707F8) \
        X(0x80070880, func_80070880) \
    RULE(lastClass(1078) == 1 && lastClass(1327) == 1 && lastClass(1070) == 1 && lastClass(1209) == 1) \
        X(0x80070908, func_80070908) X(0x80070998, func_80070998) X(0x80070A60, func_80070A60) \
        X(0x80070AF0, func_80070AF0) \
    RULE(lastClass(1327) == 1 && lastClass(1078) == 1 && lastClass(1070) == 1 && lastClass(1209) == 1) \
        X(0x80070BE8, func_80070BE8) X(0x80070C78, func_80070C78) X(0x80070D08, func_80070D08) \
        X(0x80070D98, func_80070D98) \
    RULE(lastClass(1070) == 1 && lastClass(1078) == 1 && lastClass(1327) == 1 && lastClass(1209) == 1) \
        X(0x80070ED0, func_80070ED0) X(0x80070F60, func_80070F60) X(0x80070FF0, func_80070FF0) \
        X(0x80071080, func_80071080) \
    RULE(lastClass(1209) == 1 && lastClass(1078) == 1 && lastClass(1070) == 1 && lastClass(1327) == 1) \
        X(0x80071110, func_80071110) X(0x800711A0, func_800711A0) X(0x80071230, func_80071230) \
        X(0x800712C0, func_800712C0) \
    RULE(lastClass(1080) == 1 && lastClass(1085) == 1 && lastClass(1210) == 1 && lastClass(1211) == 1) \
        X(0x80071350, func_80071350) X(0x800713E0, func_800713E0) X(0x800715DC, func_800715DC) \
        X(0x8007166C, func_8007166C) X(0x80071764, func_80071764) X(0x800717F4, func_800717F4) \
        X(0x80071884, func_80071884) X(0x80071914, func_80071914) \
    RULE(lastClass(1086) == 1 && lastClass(1092) == 1) \
        X(0x80071A0C, func_80071A0C) X(0x80071A64, func_80071A64) X(0x80071BA4, func_80071BA4) \
        X(0x80071BFC, func_80071BFC) \
    RULE(lastClass(1089) == 1 && lastClass(1329) == 1 && lastClass(1212) == 1) \
        X(0x80071ABC, func_80071ABC) X(0x80071B30, func_80071B30) X(0x80071CBC, func_80071CBC) \
        X(0x80071D30, func_80071D30) X(0x80071DA4, func_80071DA4) X(0x80071E18, func_80071E18) \
    RULE(param(8) <= 200 && param(9) <= 200) \
        X(0x80071E8C, func_80071E8C) \
    RULE(lastClass(1088) == 1 && lastClass(1095) == 1) \
        X(0x80071ED8, func_80071ED8) \
    RULE(lastClass(1099) == 1 && lastClass(1214) == 1 && lastClass(1213) == 1) \
        X(0x80072088, func_80072088) X(0x800720FC, func_800720FC) X(0x80072170, func_80072170) \
        X(0x800721E4, func_800721E4) X(0x80072258, func_80072258) X(0x800722CC, func_800722CC) \
    RULE(param(23) >= 800 && param(25) >= 700) \
        X(0x80072594, func_80072594) \
    RULE(!flag(95) || actCount(1604) == 0) \
        X(0x80073360, func_80073360) \
    RULE(!flag(96) || actCount(1598) == 0) \
        X(0x800733B0, func_800733B0) \
    RULE(!flag(97) || actCount(1599) == 0) \
        X(0x80073470, func_80073470) \
    RULE(param(8) >= 300 && param(8) < 500) \
        X(0x80073738, func_80073738) \
    RULE(actCount(1110) <= 5 || lastClass(1110) != 0) \
        X(0x800738C8, func_800738C8) \
    RULE(lastClass(1110) == 1 && lastClass(1235) == 1 && lastClass(1236) == 1 && lastClass(1237) == 1) \
        X(0x80073B3C, func_80073B3C) X(0x80073BCC, func_80073BCC) X(0x80073C5C, func_80073C5C) \
        X(0x80073CEC, func_80073CEC) X(0x80073DE4, func_80073DE4) X(0x80073E74, func_80073E74) \
        X(0x80073F04, func_80073F04) X(0x80073F94, func_80073F94) \
    RULE(lastClass(1111) == 1 && lastClass(1112) == 1) \
        X(0x8007405C, func_8007405C) X(0x800740B4, func_800740B4) X(0x8007410C, func_8007410C) \
        X(0x80074164, func_80074164) X(0x800741F4, func_800741F4) X(0x8007424C, func_8007424C) \
        X(0x800742A4, func_800742A4) X(0x800742FC, func_800742FC) \
    RULE(lastClass(1239) == 1 && lastClass(1240) == 1 && lastClass(1241) == 1 && lastClass(1242) == 1) \
        X(0x80074354, func_80074354) X(0x800743E4, func_800743E4) X(0x800744DC, func_800744DC) \
        X(0x8007456C, func_8007456C) X(0x800745FC, func_800745FC) X(0x8007468C, func_8007468C) \
        X(0x8007471C, func_8007471C) X(0x800747AC, func_800747AC) \
    RULE(lastClass(1243) == 1 && lastClass(1113) == 1 && lastClass(1245) == 1 && lastClass(1246) == 1) \
        X(0x8007483C, func_8007483C) X(0x800748CC, func_800748CC) X(0x8007495C, func_8007495C) \
        X(0x800749EC, func_800749EC) X(0x80074B08, func_80074B08) X(0x80074B98, func_80074B98) \
        X(0x80074C28, func_80074C28) X(0x80074CB8, func_80074CB8) \
    RULE(param(3) >= 900 || param(4) >= 900) \
        X(0x80074A7C, func_80074A7C) \
    RULE(lastClass(1114) == 1 && lastClass(1247) == 1 && lastClass(1248) == 1 && lastClass(1249) == 1) \
        X(0x80074E18, func_80074E18) X(0x80074EA8, func_80074EA8) X(0x800750A8, func_800750A8) \
        X(0x80075138, func_80075138) X(0x800751C8, func_800751C8) X(0x80075258, func_80075258) \
        X(0x800752E8, func_800752E8) X(0x80075378, func_80075378) \
    RULE(lastClass(333) == 0 || lastClass(680) == 0) \
        X(0x80074F6C, func_80074F6C) X(0x80074FF0, func_80074FF0) \
    RULE(param(9) >= 300 && param(15) >= 300 && !flag(206)) \
        X(0x80075408, func_80075408) \
    RULE(lastClass(1117) == 1 && lastClass(1253) == 1 && lastClass(1254) == 1 && lastClass(1255) == 1) \
        X(0x80075604, func_80075604) X(0x80075694, func_80075694) X(0x8007578C, func_8007578C) \
        X(0x8007581C, func_8007581C) X(0x80075914, func_80075914) X(0x800759A4, func_800759A4) \
        X(0x80075A34, func_80075A34) X(0x80075AC4, func_80075AC4) \
    RULE(lastClass(1131) == 1 && lastClass(1256) == 1 && lastClass(1257) == 1 && lastClass(1258) == 1) \
        X(0x80075D38, func_80075D38) X(0x80075DC8, func_80075DC8) X(0x80075EC0, func_80075EC0) \
        X(0x80075F50, func_80075F50) X(0x80075FE0, func_80075FE0) X(0x80076070, func_80076070) \
        X(0x80076100, func_80076100) X(0x80076190, func_80076190) \
    RULE(flag(167) && flag(168) && flag(169) && flag(171)) \
        X(0x80076288, func_80076288) \
    RULE(lastClass(1139) == 1 && lastClass(1268) == 1 && lastClass(1269) == 1) \
        X(0x800766EC, func_800766EC) X(0x80076760, func_80076760) X(0x8007683C, func_8007683C) \
        X(0x800768B0, func_800768B0) X(0x80076924, func_80076924) X(0x80076998, func_80076998) \
    RULE(lastClass(1087) == 0 && flag(187)) \
        X(0x80076DF0, func_80076DF0) \
    RULE(actCount(1373) > 2 && param(24) >= 700) \
        X(0x80077284, func_80077284) \
    RULE(actCount(1373) > 2 && param(25) >= 700) \
        X(0x800772E8, func_800772E8) \
    RULE(actCount(1373) > 2 && param(26) >= 700) \
        X(0x8007734C, func_8007734C) \
    RULE(actCount(1373) > 2 && param(27) >= 700) \
        X(0x800773B0, func_800773B0) \
    RULE(param(0) <= 100 || param(1) <= 100) \
        X(0x80077A70, func_80077A70) \
    RULE(flag(153) && flag(25)) \
        X(0x80077DA0, func_80077DA0) X(0x80077DF0, func_80077DF0) X(0x80077E40, func_80077E40) \
        X(0x80077E90, func_80077E90)
// Joins the five groups into one stream of RULE(expression) calls, each followed by the X(address,
// name) entries that answer it. An X entry carries no expression of its own, so it belongs to the
// nearest RULE before it: 0x80064E24 and 0x800765B8 both follow RULE(flag(10)). Moving an entry
// past a RULE changes its condition, so keep each run together. Group order has no such effect, as
// every group opens with a RULE. Each line but the last of a group needs its backslash, and a line
// comment inside a group would swallow the entries spliced after it.
#define GAME_RULE_PREDICATES(RULE, X) \
    GAME_RULE_FLAG_TESTS(RULE, X) \
    GAME_RULE_PARAMETER_TESTS(RULE, X) \
    GAME_RULE_CLASS_TESTS(RULE, X) \
    GAME_RULE_COUNT_TESTS(RULE, X) \
    GAME_RULE_COMPOUND_TESTS(RULE, X)

// Takes the expression and expands to nothing, so a pass that needs just addresses and names
// compiles without flag, param, lastClass or actCount being declared; a pass that keeps the
// expression must have them in scope. It has to stay defined after this header, unlike
// GAME_RULE_DECLARE, because GAME_RULE_PREDICATE_LIST is expanded where it is used and looks the
// name up there. With it undefined, RULE(flag(1)) would leave the text GAME_RULE_SKIP(flag(1)) in
// the includer's code.
#define GAME_RULE_SKIP(expression)
// For GAME_FUNCTION_LIST.
#define GAME_RULE_PREDICATE_LIST(X) GAME_RULE_PREDICATES(GAME_RULE_SKIP, X)

// Turns one entry into a prototype and drops the address: X(0x8006DA58, func_8006DA58) becomes
// void func_8006DA58(uint8_t* rdram, recomp_context* ctx). The semicolon belongs to the macro
// because the lists put nothing between entries, so any other X that makes statements or
// declarations must bring its own separator too.
#define GAME_RULE_DECLARE(addr, name) void name(uint8_t* rdram, recomp_context* ctx);
extern "C" {
// Declares every predicate from the same lists that pair it with its condition, so a new entry
// needs no prototype written by hand. The C linkage has to hold for the definitions as well, which
// they get by including this header first. An address listed twice would pass here, since
// repeating a prototype is legal, but would clash in a pass that defines a body per entry. The
// range constants below are not derived from the lists: they match the lowest entry, 0x80062750
// (param(6) > 700), and the highest, 0x80077FB0 (!flag(153)), so an entry outside them means
// changing them by hand.
GAME_RULE_PREDICATES(GAME_RULE_SKIP, GAME_RULE_DECLARE)
}
#undef GAME_RULE_DECLARE

namespace game {
// Guest addresses of the predicates' range.
inline constexpr uint32_t kFirstRulePredicate = 0x80062750u, kLastRulePredicate = 0x80077FB0u;
}  // namespace game

#endif
