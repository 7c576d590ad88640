#pragma once
// Language identifiers: the ISO 639-1 languages in the fixed order that the language packs and the
// language manager use, and their table of codes and names.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Vel {

// The ordinal of a member is its row in LanguageTable. The order is the table's own, not
// alphabetical; "cn" is not an ISO 639-1 code and stands for Cantonese.
enum TLanguageISO639 : uint8_t {
    ISO_xx, ISO_aa, ISO_af, ISO_ak, ISO_an, ISO_as, ISO_av, ISO_ae, ISO_ay, ISO_az, ISO_ba, ISO_bm, ISO_bi,
    ISO_bo, ISO_br, ISO_ca, ISO_cs, ISO_ce, ISO_cu, ISO_cv, ISO_kw, ISO_co, ISO_cr, ISO_cy, ISO_da, ISO_de,
    ISO_dv, ISO_dz, ISO_eo, ISO_et, ISO_eu, ISO_fo, ISO_fj, ISO_fi, ISO_fr, ISO_fy, ISO_ff, ISO_gd, ISO_ga,
    ISO_gl, ISO_gv, ISO_gn, ISO_gu, ISO_ht, ISO_ha, ISO_sh, ISO_hz, ISO_ho, ISO_hr, ISO_hu, ISO_ig, ISO_io,
    ISO_ii, ISO_iu, ISO_ie, ISO_ia, ISO_id, ISO_ik, ISO_is, ISO_it, ISO_jv, ISO_ja, ISO_kl, ISO_kn, ISO_ks,
    ISO_kr, ISO_kk, ISO_km, ISO_ki, ISO_rw, ISO_ky, ISO_kv, ISO_kg, ISO_ko, ISO_kj, ISO_ku, ISO_lo, ISO_la,
    ISO_lv, ISO_li, ISO_ln, ISO_lt, ISO_lb, ISO_lu, ISO_lg, ISO_mh, ISO_ml, ISO_mr, ISO_mg, ISO_mt, ISO_mo,
    ISO_mn, ISO_mi, ISO_ms, ISO_my, ISO_na, ISO_nv, ISO_nr, ISO_nd, ISO_ng, ISO_ne, ISO_nl, ISO_nn, ISO_nb,
    ISO_no, ISO_ny, ISO_oc, ISO_oj, ISO_or, ISO_om, ISO_os, ISO_pi, ISO_pl, ISO_pt, ISO_qu, ISO_rm, ISO_ro,
    ISO_rn, ISO_ru, ISO_sg, ISO_sa, ISO_si, ISO_sk, ISO_sl, ISO_se, ISO_sm, ISO_sn, ISO_sd, ISO_so, ISO_st,
    ISO_es, ISO_sq, ISO_sc, ISO_sr, ISO_ss, ISO_su, ISO_sw, ISO_sv, ISO_ty, ISO_ta, ISO_tt, ISO_te, ISO_tg,
    ISO_tl, ISO_th, ISO_ti, ISO_to, ISO_tn, ISO_ts, ISO_tk, ISO_tr, ISO_tw, ISO_ug, ISO_uk, ISO_ur, ISO_uz,
    ISO_ve, ISO_vi, ISO_vo, ISO_wa, ISO_wo, ISO_xh, ISO_yi, ISO_za, ISO_zu, ISO_ab, ISO_zh, ISO_ps, ISO_am,
    ISO_ar, ISO_bg, ISO_cn, ISO_mk, ISO_el, ISO_fa, ISO_he, ISO_hi, ISO_hy, ISO_en, ISO_ee, ISO_ka, ISO_pa,
    ISO_bn, ISO_bs, ISO_ch, ISO_be, ISO_yo,
};

constexpr size_t LanguageCount = 187;
static_assert(ISO_yo + 1 == LanguageCount);

// Two UTF-16 characters, compared as one 32-bit value. A text shorter than two characters gives
// a code with NUL in it, which matches no language.
struct ISO639_LanguageCode {
    wchar_t Chars[2] = {0, 0};

    constexpr uint32_t Value() const {
        return static_cast<uint32_t>(static_cast<uint16_t>(Chars[0])) |
               (static_cast<uint32_t>(static_cast<uint16_t>(Chars[1])) << 16);
    }
    friend constexpr bool operator==(ISO639_LanguageCode a, ISO639_LanguageCode b) { return a.Value() == b.Value(); }
    // The characters before the first NUL.
    std::wstring ToString() const;
};

struct TLanguageInfo {
    ISO639_LanguageCode Code;
    std::wstring_view Name;        // English name
    std::wstring_view NativeName;  // the language's name in itself; empty where not supplied
};

// One row per TLanguageISO639 member, in member order.
extern const std::array<TLanguageInfo, LanguageCount> LanguageTable;

// The row of a language; a value outside the enumeration gives the row of ISO_xx.
const TLanguageInfo& LanguageInfo(TLanguageISO639 language);
// The two-letter code of a language as text ("de").
std::wstring LanguageCodeText(TLanguageISO639 language);

// The first two characters of the text, unchanged.
ISO639_LanguageCode LanguageCodeOf(std::wstring_view text);
// The member whose code equals the given one exactly (case-sensitive); ISO_xx when none does.
TLanguageISO639 LanguageFromCode(ISO639_LanguageCode code);
// Each code through LanguageFromCode, in order, without those that give ISO_xx.
std::vector<TLanguageISO639> LanguagesFromCodes(const std::vector<ISO639_LanguageCode>& codes);

// The language of a locale name such as "pt-BR": its first two characters, ASCII-lowered.
TLanguageISO639 LanguageFromLocaleName(std::wstring_view localeName);
// The language of the user's default locale; ISO_xx when Windows cannot tell it.
TLanguageISO639 GetUserLanguage();

}  // namespace Vel
