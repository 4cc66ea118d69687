#include "dish/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvanta {

namespace {

// Two digits at a time: every listing row writes two numbers, so this loop runs often.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes v with at least minDigits digits, zero-padded, ending just before end; returns the
// first character written.
char* writeUnsigned(char* end, std::uint64_t v, std::size_t minDigits)
{
    char* p = end;
    while (v >= 100) {
        const std::size_t pair = 2 * static_cast<std::size_t>(v % 100);
        v /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (v >= 10) {
        *--p = kDigitPairs[2 * v + 1];
        *--p = kDigitPairs[2 * v];
    } else {
        *--p = static_cast<char>('0' + v);
    }
    while (static_cast<std::size_t>(end - p) < minDigits) *--p = '0';
    return p;
}

}  // namespace

// The rounding works on the exact binary value (mantissa and exponent), so no
// multiplication can move a tie.
bool SplitHundredths(double value, std::size_t minWhole, HundredthsParts& parts)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    std::uint64_t mant = bits & ((std::uint64_t {1} << 52) - 1);
    int exp2 = -1074;  // value = mant * 2^exp2
    if (biased != 0) {
        mant |= std::uint64_t {1} << 52;
        exp2 = biased - 1075;
    }
    // Not finite, or a whole number of 2^53 or more.
    if (biased == 0x7FF || exp2 > 0 || minWhole > sizeof parts.digits - 1) return false;
    const int shift = -exp2;  // |value| = mant / 2^shift
    std::uint64_t hundredths = 0;
    if (mant != 0 && shift <= 60) {
        const std::uint64_t scaled = mant * 100;  // < 2^60
        if (shift == 0) {
            hundredths = scaled;
        } else {
            const std::uint64_t q = scaled >> shift;
            const std::uint64_t r = scaled & ((std::uint64_t {1} << shift) - 1);
            const std::uint64_t half = std::uint64_t {1} << (shift - 1);
            hundredths = q + (r >= half ? 1 : 0);
        }
    }
    char* const end = parts.digits + sizeof parts.digits;
    char* p = writeUnsigned(end, hundredths / 100, minWhole);
    if (negative && hundredths != 0) *--p = '-';
    parts.wholeSize = static_cast<std::size_t>(end - p);
    const auto cents = static_cast<unsigned>(hundredths % 100);
    parts.cents[0] = static_cast<char>('0' + cents / 10);
    parts.cents[1] = static_cast<char>('0' + cents % 10);
    return true;
}

void FormatHundredthsInto(std::string& out, double value, std::string_view sep, std::size_t minWhole)
{
    out.clear();
    HundredthsParts parts;
    if (SplitHundredths(value, minWhole, parts)) {
        out.append(parts.whole(), parts.wholeSize);
        out.append(sep);
        out.append(parts.cents, 2);
        return;
    }
    char buf[400];
    if (!std::isfinite(value)) {
        std::snprintf(buf, sizeof buf, "%f", value);
        out = buf;
        return;
    }
    // A whole number of 2^53 or more: all its digits, then zero hundredths.
    std::snprintf(buf, sizeof buf, "%.0f", std::fabs(value));
    if (std::signbit(value)) out += '-';
    out += buf;
    out.append(sep);
    out += "00";
}

namespace {

std::string formatHundredths(double value, std::string_view sep, std::size_t minWhole)
{
    std::string out;
    FormatHundredthsInto(out, value, sep, minWhole);
    return out;
}

}  // namespace

std::string Format0_00(double value, std::string_view sep)
{
    return formatHundredths(value, sep, 1);
}

std::string Format00_00(double value, std::string_view sep)
{
    return formatHundredths(value, sep, 2);
}

std::string FormatGeneral(double value, std::string_view sep)
{
    if (!std::isfinite(value)) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%f", value);
        return buf;
    }
    if (value == 0.0) return "0";
    // 15 significant digits, rounded on the exact value. to_chars ignores the C locale,
    // whose decimal point (possibly several bytes) would otherwise land in the digits.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    std::string out;
    if (s.front() == '-') {
        out += '-';
        s.remove_prefix(1);
    }
    const std::size_t e = s.find('e');
    const int exp10 = std::atoi(std::string(s.substr(e + 1)).c_str());
    std::string digits;
    digits += s[0];
    digits.append(s.substr(2, e - 2));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    if (exp10 < -4 || exp10 >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out.append(sep);
            out.append(digits, 1, std::string::npos);
        }
        char ebuf[16];
        std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exp10 < 0 ? '-' : '+', std::abs(exp10));
        out += ebuf;
        return out;
    }
    if (exp10 < 0) {
        out += '0';
        out.append(sep);
        out.append(static_cast<std::size_t>(-exp10 - 1), '0');
        out += digits;
        return out;
    }
    const auto wholeDigits = static_cast<std::size_t>(exp10) + 1;
    if (digits.size() <= wholeDigits) {
        out += digits;
        out.append(wholeDigits - digits.size(), '0');
    } else {
        out.append(digits, 0, wholeDigits);
        out.append(sep);
        out.append(digits, wholeDigits, std::string::npos);
    }
    return out;
}

}  // namespace orvanta
