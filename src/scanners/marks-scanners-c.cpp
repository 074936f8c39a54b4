#include "marks-scanners-c.hpp"

#include <array>
#include <optional>

namespace Marks::Scanners::C {
namespace {

constexpr std::string_view Comment_Start = "/*";
constexpr std::string_view Mark_Start = "/**Mark";
constexpr std::string_view Comment_End = "*/";
constexpr std::string_view Option = "-c";
constexpr std::string_view Suffix = "c";
constexpr std::array<bool, 256> Markable_First = Markable_First_Bytes(Comment_Start);

std::optional<C_Scanner_T> Scanner;

// The lines that their first byte does not decide, apart, so that the common path stays a few instructions.
[[gnu::noinline]] bool Examine_Other_Line(std::string_view line) {
    return Examine_Comment_Line(line, Comment_Start, Mark_Start, Comment_End);
}

}  // namespace

bool C_Scanner_T::Examine_Line(std::string_view line) const {
    if (line.empty()) return false;
    if (Markable_First[static_cast<unsigned char>(line[0])]) return true;
    return Examine_Other_Line(line);
}

Option_Result C_Scanner_T::Take_Option(std::string_view option) {
    bool mine = option == Option;
    return {mine, mine};
}

bool C_Scanner_T::Takes_Suffix(std::string_view suffix) const { return Lower_Case(suffix) == Suffix; }

void Start_Up() {
    Scanner.emplace();
    Register(&*Scanner);
}

Scanner_Ref Instance() { return Scanner ? &*Scanner : nullptr; }

}  // namespace Marks::Scanners::C
