// SPDX-License-Identifier: Apache-2.0
#include "check-code.hpp"

#include "marks-bytes.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace Check::Code {
namespace {

using Marks::Scanners::Part_T;
using Marks::Scanners::Position_T;
using Marks::Scanners::Relation_T;
using Mode_T = C_State_T::Mode_T;

bool Is_Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool Is_Word(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           static_cast<unsigned char>(c) >= 0x80;
}
bool Is_Digit(char c) { return c >= '0' && c <= '9'; }

// The bytes a C reader stops at in code: what opens a comment, a string or a character literal, and the
// braces it counts. In an Ada line: what opens a comment, a string or a character literal.
const Marks::Bytes::Byte_Set_T C_Stops("/\"'{}");
const Marks::Bytes::Byte_Set_T C_String_Stops("\"\\");
const Marks::Bytes::Byte_Set_T Ada_Stops("-\"'");

std::string_view Trim_End(std::string_view text) {
    while (!text.empty() && Is_Blank(text.back())) text.remove_suffix(1);
    return text;
}

bool Ends_With_Backslash(std::string_view text) {
    text = Trim_End(text);
    return !text.empty() && text.back() == '\\';
}

std::size_t First_Non_Blank(std::string_view text) {
    // Indentation is a few bytes, mostly spaces by the four: passed four at a time, in one compare each, it
    // costs less than the call of a search.
    std::size_t i = 0;
    while (text.size() - i >= 4 && std::memcmp(text.data() + i, "    ", 4) == 0) i += 4;
    while (i < text.size() && Is_Blank(text[i])) ++i;
    return i;
}

// What the reading of a line hands on: runs of code, string and character literals, comments.
struct Quick_Visitor_T {
    bool Code = false;
    bool Comment = false;
    void On_Code(const char* first, const char* last) {
        if (Code) return;
        for (; first < last; ++first) {
            if (!Is_Blank(*first)) {
                Code = true;
                return;
            }
        }
    }
    void On_Literal() {}
    void On_Comment() { Comment = true; }
};

// ---------------------------------------------------------------------------------------------------------
// C: comments, strings, character literals, directives, braces.

bool Starts_Word(std::string_view text, std::string_view word) {
    // The first byte alone tells most words apart: a directive's name is compared with eight of them.
    if (text.empty() || text[0] != word[0]) return false;
    return text.substr(0, word.size()) == word && (text.size() == word.size() || !Is_Word(text[word.size()]));
}

void Conditional_Push(C_State_T& s, C_Conditionals_T& c) {
    if (c.Open < C_Conditionals_T::Max) {
        c.At_If[c.Open] = s.Depth;
        c.After_First[c.Open] = -1;
    }
    ++c.Open;
}

void Conditional_Else(C_State_T& s, C_Conditionals_T& c) {
    if (c.Open == 0 || c.Open > C_Conditionals_T::Max) return;
    int top = c.Open - 1;
    if (c.After_First[top] < 0) c.After_First[top] = s.Depth;
    s.Depth = c.At_If[top];
}

void Conditional_End(C_State_T& s, C_Conditionals_T& c) {
    if (c.Open == 0) return;
    --c.Open;
    if (c.Open < C_Conditionals_T::Max && c.After_First[c.Open] >= 0) s.Depth = c.After_First[c.Open];
}

// A directive line: the conditionals and #if 0. Returns false when the line is skipped as a whole (inside
// #if 0), true when the rest of it is read for its comments and strings.
bool Directive(std::string_view rest, C_State_T& s, C_Conditionals_T& c) {
    rest.remove_prefix(First_Non_Blank(rest));
    // Only the names of conditionals matter, and they all begin with if, el or en: the others, as #define
    // and #include, are told at their first two letters.
    const bool conditional = rest.size() >= 2 && ((rest[0] == 'i' && rest[1] == 'f') ||
                                                  (rest[0] == 'e' && (rest[1] == 'l' || rest[1] == 'n')));
    if (!conditional) return s.If0 == 0;
    // The directive's name, the word after the hash, taken once.
    std::size_t size = 0;
    while (size < rest.size() && Is_Word(rest[size])) ++size;
    const std::string_view name = rest.substr(0, size);
    const bool is_if = name == "if" || name == "ifdef" || name == "ifndef";
    const bool is_else = name == "else" || name == "elif" || name == "elifdef" || name == "elifndef";
    const bool is_end = name == "endif";
    if (s.If0 > 0) {
        if (is_if) {
            ++s.If0;
        } else if (is_end) {
            if (--s.If0 == 0) Conditional_End(s, c);
        } else if (is_else && s.If0 == 1) {
            s.If0 = 0;
            Conditional_Else(s, c);
        }
        return false;
    }
    if (is_if) {
        Conditional_Push(s, c);
        if (name == "if") {
            std::string_view cond = rest.substr(2);
            cond.remove_prefix(First_Non_Blank(cond));
            while (!cond.empty() && cond.front() == '(') {
                cond.remove_prefix(1);
                cond.remove_prefix(First_Non_Blank(cond));
            }
            if (Starts_Word(cond, "0")) s.If0 = 1;
        }
    } else if (is_else) {
        Conditional_Else(s, c);
    } else if (is_end) {
        Conditional_End(s, c);
    }
    return true;
}

// Whether the quote at q opens a raw string: the word right before it is R, u8R, uR, UR or LR.
bool Opens_Raw_String(const char* line, const char* q) {
    const char* w = q;
    while (w > line && Is_Word(w[-1])) --w;
    std::string_view word(w, static_cast<std::size_t>(q - w));
    return word == "R" || word == "u8R" || word == "uR" || word == "UR" || word == "LR";
}

// Whether the apostrophe at q separates digits (1'000) rather than opening a character literal: the word
// it stands in begins with a digit.
bool Separates_Digits(const char* line, const char* q) {
    const char* w = q;
    while (w > line && (Is_Word(w[-1]) || w[-1] == '\'' || w[-1] == '.')) --w;
    return w < q && Is_Digit(*w);
}

// The end of a raw string's closing )DELIMITER" from p, or none.
const char* Raw_String_End(const char* p, const char* end, const C_State_T& s) {
    std::string closing = ")";
    closing.append(s.Raw_Delimiter, s.Raw_Size);
    closing += '"';
    std::string_view rest(p, static_cast<std::size_t>(end - p));
    auto at = rest.find(closing);
    return at == std::string_view::npos ? nullptr : p + at + closing.size();
}

// The string from p (after its opening quote) to its closing quote: the byte after it, or none when the
// line ends first (the string goes on when the line ends in a backslash).
const char* String_End(const char* p, const char* end, C_State_T& s) {
    for (;;) {
        p = Marks::Bytes::Find_Any(p, end, C_String_Stops);
        if (p == end) {
            s.Mode = Mode_T::String;
            return nullptr;
        }
        if (*p == '"') return p + 1;
        if (p + 1 == end) {
            s.Mode = Mode_T::String;
            return nullptr;
        }
        p += 2;
    }
}

// A brace of code: it opens or closes a scope, but for the block of an extern "C".
void Count_Brace(char brace, C_State_T& s) {
    if (brace == '{') {
        if (s.Extern_C_Next) {
            s.Extern_C_Next = false;
            if (s.Extern_C < 0) s.Extern_C = s.Depth;
        } else {
            ++s.Depth;
        }
    } else if (s.Depth == s.Extern_C) {
        s.Extern_C = -1;
    } else if (s.Depth > 0) {
        --s.Depth;
    }
}

// What stands at a quote or an apostrophe of code: a literal, or an apostrophe that separates digits.
struct Literal_T {
    bool Literal = true;
    const char* After = nullptr;  // where the code goes on; none when the line ends inside a literal
};

// The literal that the quote or apostrophe at q opens, on the line (or piece) [line, end) in state s:
// a string, a raw string or a character literal, or the apostrophe of 1'000. A string or raw string that
// the line does not close leaves s in the mode the next line begins in; extern "C" before a string is
// noted in s, when the bytes are counted.
Literal_T Pass_Literal(const char* line, const char* q, const char* end, C_State_T& s, bool counted) {
    if (*q == '\'') {
        if (q > line && Separates_Digits(line, q)) return {false, q + 1};
        const char* p = q + 1;
        while (p < end && *p != '\'') p += *p == '\\' ? 2 : 1;
        return {true, std::min(p + 1, end)};
    }
    if (Opens_Raw_String(line, q)) {
        const char* open = q + 1;
        while (open < end && open - q <= 17 && *open != '(' && *open != '"' && !Is_Blank(*open)) ++open;
        if (open < end && *open == '(' && open - q - 1 <= 16) {
            s.Raw_Size = static_cast<std::uint8_t>(open - q - 1);
            std::copy(q + 1, open, s.Raw_Delimiter);
            const char* after = Raw_String_End(open + 1, end, s);
            if (after == nullptr) s.Mode = Mode_T::Raw_String;
            return {true, after};
        }
    }
    const char* after = String_End(q + 1, end, s);
    if (after != nullptr && counted && !s.Extern_C_Next) {
        // extern "C" {: the brace opens no scope for what is declared inside.
        std::string_view word(q + 1, static_cast<std::size_t>(after - q - 2));
        if (word == "C" || word == "C++") {
            std::string_view before = Trim_End(std::string_view(line, static_cast<std::size_t>(q - line)));
            if (before.size() >= 6 && before.substr(before.size() - 6) == "extern") s.Extern_C_Next = true;
        }
    }
    return {true, after};
}

// Reads one piece of a C line from the state it begins in, handing the visitor the runs of code between
// the comments and literals. Braces are counted where they are code. The end of the line is Line_End.
template <class Visitor_T>
// first: the line's first byte that is no blank, for its first piece; npos for a later piece.
void Read_C(std::string_view text, C_State_T& s, C_Conditionals_T& c, std::size_t first, Visitor_T& v) {
    const bool line_start = first != std::string_view::npos;
    const char* line = text.data();
    const char* p = line;
    const char* end = line + text.size();
    switch (s.Mode) {
    case Mode_T::Block_Comment: {
        v.On_Comment();
        auto at = text.find("*/");
        if (at == std::string_view::npos) return;
        p = line + at + 2;
        s.Mode = Mode_T::Code;
        break;
    }
    case Mode_T::Line_Comment:
        v.On_Comment();
        return;
    case Mode_T::String:
        v.On_Literal();
        s.Mode = Mode_T::Code;
        p = String_End(p, end, s);
        if (p == nullptr) return;
        break;
    case Mode_T::Raw_String:
        v.On_Literal();
        p = Raw_String_End(p, end, s);
        if (p == nullptr) return;
        s.Mode = Mode_T::Code;
        break;
    case Mode_T::Code:
        break;
    }
    // A directive's hash opens a line that begins in code: one inside a comment that ends on the line is none.
    if (line_start && s.Mode == Mode_T::Code && !s.Directive && p == line) {
        if (first < text.size() && text[first] == '#') {
            if (!Directive(text.substr(first + 1), s, c)) return;
            s.Directive = true;
        } else if (s.If0 > 0) {
            return;
        }
    } else if (s.If0 > 0 && !s.Directive) {
        return;
    }
    const bool counted = !s.Directive;
    if (line_start && p == line) p += first;  // the indentation is no code
    while (p < end) {
        const char* q = Marks::Bytes::Find_Any(p, end, C_Stops);
        if (q > p && counted) {
            v.On_Code(p, q);
            // extern "C++" int f (int);: a declaration, and the next brace opens a scope as any does.
            if (s.Extern_C_Next && First_Non_Blank(std::string_view(p, static_cast<std::size_t>(q - p))) <
                                       static_cast<std::size_t>(q - p)) {
                s.Extern_C_Next = false;
            }
        }
        if (q == end) break;
        switch (*q) {
        case '/':
            if (q + 1 < end && q[1] == '*') {
                v.On_Comment();
                std::string_view rest(q + 2, static_cast<std::size_t>(end - q - 2));
                auto at = rest.find("*/");
                if (at == std::string_view::npos) {
                    s.Mode = Mode_T::Block_Comment;
                    return;
                }
                p = q + 2 + at + 2;
            } else if (q + 1 < end && q[1] == '/') {
                v.On_Comment();
                s.Mode = Mode_T::Line_Comment;
                return;
            } else {
                if (counted) v.On_Code(q, q + 1);
                p = q + 1;
            }
            break;
        case '"':
        case '\'': {
            const Literal_T literal = Pass_Literal(line, q, end, s, counted);
            if (!literal.Literal) {
                if (counted) v.On_Code(q, q + 1);
            } else {
                v.On_Literal();
            }
            if (literal.After == nullptr) return;
            p = literal.After;
            break;
        }
        default:  // a brace
            if (counted) {
                v.On_Code(q, q + 1);
                Count_Brace(*q, s);
            }
            p = q + 1;
            break;
        }
    }
}

// The end of a C line, after its last piece.
void C_Line_End(std::string_view last_piece, C_State_T& s) {
    // Only a line comment, a string and a directive go on or end with the line: on most lines nothing does.
    if (!s.Directive && s.Mode != Mode_T::Line_Comment && s.Mode != Mode_T::String) return;
    const bool continued = Ends_With_Backslash(last_piece);
    if (s.Mode == Mode_T::Line_Comment && !continued) s.Mode = Mode_T::Code;
    if (s.Mode == Mode_T::String && !continued) s.Mode = Mode_T::Code;
    if (s.Directive) s.Directive = continued || s.Mode == Mode_T::Block_Comment;
}

// ---------------------------------------------------------------------------------------------------------
// Ada: comments, strings and character literals, all within one line.

// Whether the apostrophe at q opens a character literal: not after a name or a closing parenthesis (then it
// is an attribute's tick, as in X'First or T'(...)), and closed two bytes on.
bool Opens_Character(const char* line, const char* q, const char* end) {
    if (q > line && (Is_Word(q[-1]) || q[-1] == ')')) return false;
    return end - q >= 3 && q[2] == '\'';
}

template <class Visitor_T>
void Read_Ada(std::string_view text, Visitor_T& v) {
    const char* line = text.data();
    const char* p = line;
    const char* end = line + text.size();
    while (p < end) {
        const char* q = Marks::Bytes::Find_Any(p, end, Ada_Stops);
        if (q > p) v.On_Code(p, q);
        if (q == end) return;
        if (*q == '-') {
            if (q + 1 < end && q[1] == '-') {
                v.On_Comment();
                return;
            }
            v.On_Code(q, q + 1);
            p = q + 1;
        } else if (*q == '"') {
            v.On_Literal();
            p = q + 1;
            for (;;) {
                p = std::find(p, end, '"');
                if (p == end) return;
                if (p + 1 < end && p[1] == '"') {
                    p += 2;
                    continue;
                }
                ++p;
                break;
            }
        } else if (Opens_Character(line, q, end)) {
            v.On_Literal();
            p = q + 3;
        } else {
            v.On_Code(q, q + 1);
            p = q + 1;
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Tokens of a line's code, for the lines a question is asked about.

struct Token_T {
    enum class Kind_T : std::uint8_t { Word, Number, Literal, Punct } Kind;
    std::string_view Text;
    int Depth;  // braces open before it (C)
};

struct Token_Visitor_T {
    std::vector<Token_T>* Tokens;
    const C_State_T* State = nullptr;  // C: the state as the reading goes, for the depth
    bool Code = false;
    bool Comment = false;
    int Depth() const { return State != nullptr ? State->Depth : 0; }
    void On_Code(const char* first, const char* last) {
        for (const char* p = first; p < last;) {
            char c = *p;
            if (Is_Blank(c)) {
                ++p;
                continue;
            }
            Code = true;
            const char* start = p;
            if (Is_Word(c)) {
                while (p < last && Is_Word(*p)) ++p;
                Tokens->push_back({Is_Digit(c) ? Token_T::Kind_T::Number : Token_T::Kind_T::Word,
                                   {start, static_cast<std::size_t>(p - start)}, Depth()});
                continue;
            }
            ++p;
            // Two-byte operators the checks tell apart: ':=' and '=>' in Ada, '->' in C, '::' after a label.
            if (p < last && ((c == ':' && *p == '=') || (c == '=' && *p == '>') || (c == '-' && *p == '>') ||
                             (c == '<' && *p == '<') || (c == '>' && *p == '>'))) {
                ++p;
            }
            // A brace's depth is the one outside it; the reading counts a closing one after this call.
            int depth = Depth();
            if (c == '}' && depth > 0) depth -= 1;
            Tokens->push_back({Token_T::Kind_T::Punct, {start, static_cast<std::size_t>(p - start)}, depth});
        }
    }
    void On_Literal() { Tokens->push_back({Token_T::Kind_T::Literal, {}, Depth()}); }
    void On_Comment() { Comment = true; }
};

bool Is_Punct(const Token_T& t, std::string_view text) { return t.Kind == Token_T::Kind_T::Punct && t.Text == text; }
bool Is_Word_Token(const Token_T& t) { return t.Kind == Token_T::Kind_T::Word; }

template <std::size_t N>
bool In(std::string_view word, const std::array<std::string_view, N>& words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// C words that a parenthesis may follow without a call: statements, operators and types.
constexpr std::array<std::string_view, 74> C_Keywords = {
    "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
    "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed",
    "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while",
    "_Bool", "_Complex", "_Imaginary", "_Alignas", "_Alignof", "_Atomic", "_Generic", "_Noreturn",
    "_Static_assert", "_Thread_local", "static_assert", "alignof", "alignas", "typeof", "typeof_unqual",
    "__typeof__", "__typeof", "__attribute__", "__attribute", "__asm__", "__asm", "asm", "__extension__",
    "__inline__", "__inline", "__restrict__", "__restrict", "__const__", "__const", "__volatile__",
    "__signed__", "__alignof__", "__alignof", "__declspec", "defined", "bool", "__int128", "_Float128",
    "__label__", "__auto_type"};

// Words that may begin a declaration without being its name.
constexpr std::array<std::string_view, 8> C_Not_Declarations = {"return", "if",    "else",  "while",
                                                                   "for",    "switch", "case", "goto"};

bool Attribute_Word(std::string_view w) {
    return w == "__attribute__" || w == "__attribute" || w == "__declspec" || w == "__asm__" || w == "__asm" ||
           w == "asm" || w == "_Alignas" || w == "alignas";
}

// The index after the parenthesised group that opens at i, or none when the line ends first.
std::optional<std::size_t> Skip_Group(const std::vector<Token_T>& t, std::size_t i) {
    int open = 0;
    for (; i < t.size(); ++i) {
        if (Is_Punct(t[i], "(")) ++open;
        if (Is_Punct(t[i], ")") && --open == 0) return i + 1;
    }
    return std::nullopt;
}

// Whether the parenthesis that closes at i closes a cast, (int) or (unsigned char *): keywords and stars only.
bool Cast_Before(const std::vector<Token_T>& t, std::size_t i) {
    std::size_t k = i;
    while (k > 0) {
        --k;
        if (Is_Punct(t[k], "(")) return k + 1 < i;
        if (!(Is_Word_Token(t[k]) && In(t[k].Text, C_Keywords)) && !Is_Punct(t[k], "*")) return false;
    }
    return false;
}

struct Facts_T {
    bool Code = false;
    bool Comment = false;
    bool Loop = false;
    bool Maybe_Loop = false;
    bool Call = false;
    bool Head = false;
    bool Head_Follows = false;   // a head can go on at the next code line: a return type alone, the name alone
                                 // (its parameters on the next line), Ada's overriding alone
    bool Trailing_Name = false;  // a call's name ends the line: its parenthesis may open the next one
    bool Opens_Paren = false;    // the code begins with a parenthesis
    bool Continues_Name = false; // the code begins with -> or ., going on with the name of the line before
};

// What the code line before a line ends with, as far as the line's reading needs it.
struct Before_T {
    bool Continues = false;  // C: an expression goes on: the line is none of the statements a macro may begin
    bool Head_Word = false;  // Ada: procedure, function or entry: the line goes on with the head's name
};

Before_T C_Before(const std::vector<Token_T>& t) {
    Before_T b;
    if (t.empty()) return b;
    const Token_T& last = t.back();
    b.Continues = last.Kind == Token_T::Kind_T::Literal || last.Kind == Token_T::Kind_T::Number ||
                  (last.Kind == Token_T::Kind_T::Punct && !Is_Punct(last, ";") && !Is_Punct(last, "{") &&
                   !Is_Punct(last, "}") && !Is_Punct(last, ")") && !Is_Punct(last, ":") && !Is_Punct(last, "]"));
    return b;
}

// The index of the parenthesis that the one closing at i opens, or none.
std::optional<std::size_t> Group_Start(const std::vector<Token_T>& t, std::size_t i) {
    int open = 0;
    for (std::size_t k = i + 1; k-- > 0;) {
        if (Is_Punct(t[k], ")")) ++open;
        if (Is_Punct(t[k], "(") && --open == 0) return k;
    }
    return std::nullopt;
}

// Whether the parenthesis that closes at i closes the condition or the head of a statement: if (x), for (...).
bool Statement_Head_Before(const std::vector<Token_T>& t, std::size_t i) {
    auto k = Group_Start(t, i);
    if (!k || *k == 0 || !Is_Word_Token(t[*k - 1])) return false;
    const std::string_view w = t[*k - 1].Text;
    return w == "if" || w == "for" || w == "while" || w == "switch";
}

// A C function head: the words of a declaration, the name at file scope, its parenthesis. Also true when
// the line is the first of a head whose name stands on the next line: then Head_Follows.
void C_Head(const std::vector<Token_T>& t, Facts_T& f) {
    // The first token: a word, a name in parentheses, or the star of a return type on the line before
    // (const char\n*name (int)).
    if (t.empty() || t[0].Depth != 0 || (!Is_Word_Token(t[0]) && !Is_Punct(t[0], "(") && !Is_Punct(t[0], "*")) ||
        t[0].Text == "typedef" || In(t[0].Text, C_Not_Declarations)) {
        return;
    }
    std::size_t i = 0;
    // extern "C" int f (int);
    if (t[0].Text == "extern" && t.size() > 1 && t[1].Kind == Token_T::Kind_T::Literal) i = 2;
    while (i < t.size()) {
        const Token_T& x = t[i];
        if (x.Depth != 0) return;
        if (Is_Word_Token(x) && Attribute_Word(x.Text) && i + 1 < t.size() && Is_Punct(t[i + 1], "(")) {
            auto after = Skip_Group(t, i + 1);
            if (!after) return;
            i = *after;
            continue;
        }
        if (Is_Word_Token(x)) {
            if (i + 1 < t.size() && Is_Punct(t[i + 1], "(") && !In(x.Text, C_Keywords)) {
                f.Head = true;
                return;
            }
            ++i;
            continue;
        }
        if (Is_Punct(x, "*")) {
            ++i;
            continue;
        }
        // A name in parentheses, so that a macro of the same name is not expanded: (htab_size) (htab_t h).
        if (Is_Punct(x, "(") && i + 3 < t.size() && Is_Word_Token(t[i + 1]) && Is_Punct(t[i + 2], ")") &&
            Is_Punct(t[i + 3], "(")) {
            f.Head = !In(t[i + 1].Text, C_Keywords);
        }
        // A function that returns a pointer to a function: int (*XSynchronize (Display *, Bool)) (Display *).
        // Not a pointer variable, (*hook) (int): its name is followed by the parenthesis that closes.
        if (Is_Punct(x, "(")) {
            std::size_t k = i + 1;
            while (k < t.size() && Is_Punct(t[k], "*")) ++k;
            if (k > i + 1 && k + 1 < t.size() && Is_Word_Token(t[k]) && Is_Punct(t[k + 1], "(")) {
                f.Head = !In(t[k].Text, C_Keywords);
            }
        }
        return;
    }
    // Words and stars alone: a return type whose name may come on the next line.
    f.Head_Follows = true;
}

Facts_T C_Facts(const std::vector<Token_T>& t, const Before_T& before) {
    Facts_T f;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const Token_T& x = t[i];
        if (Is_Word_Token(x) && (x.Text == "for" || x.Text == "while" || x.Text == "do")) f.Loop = true;
        if (x.Depth < 1) continue;
        bool before_paren = i + 1 < t.size() && Is_Punct(t[i + 1], "(");
        if (Is_Word_Token(x) && before_paren && !In(x.Text, C_Keywords)) f.Call = true;
        if (Is_Punct(x, ")") && before_paren && !Cast_Before(t, i)) f.Call = true;  // (*handler) (x)
        if (Is_Punct(x, "]") && before_paren) f.Call = true;                          // table[i] (x)
    }
    if (!t.empty()) {
        const Token_T& last = t.back();
        // A name, or a parenthesised callee ((*info->callbacks->einfo)), whose arguments may open the next line.
        f.Trailing_Name = last.Depth >= 1 && ((Is_Word_Token(last) && !In(last.Text, C_Keywords)) ||
                                              (Is_Punct(last, ")") && !Cast_Before(t, t.size() - 1) &&
                                               !Statement_Head_Before(t, t.size() - 1)));
        f.Opens_Paren = Is_Punct(t[0], "(");
        f.Continues_Name = Is_Punct(t[0], "->") || Is_Punct(t[0], ".");
    }
    // A macro that looks like a call and stands alone, or before a brace, may be a loop (list_for_each); not
    // in the middle of an expression, as an argument of the line before.
    std::size_t i = before.Continues ? t.size() : 0;
    while (i < t.size()) {
        if (Is_Punct(t[i], "{") || Is_Punct(t[i], "}") || Is_Punct(t[i], ";") ||
            (Is_Word_Token(t[i]) && t[i].Text == "else")) {
            ++i;
        } else if (i + 1 < t.size() && Is_Word_Token(t[i]) && Is_Punct(t[i + 1], ":")) {
            i += 2;
        } else {
            break;
        }
    }
    if (i + 1 < t.size() && t[i].Depth >= 1 && Is_Word_Token(t[i]) && !In(t[i].Text, C_Keywords) &&
        Is_Punct(t[i + 1], "(")) {
        auto after = Skip_Group(t, i + 1);
        if (after && (*after == t.size() || (Is_Punct(t[*after], "{") && *after + 1 == t.size()))) {
            f.Maybe_Loop = true;
        }
    }
    C_Head(t, f);
    return f;
}

// ---------------------------------------------------------------------------------------------------------
// Ada's words, compared without letter case.

bool Same_Word(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

bool Word_Is(const std::vector<Token_T>& t, std::size_t i, std::string_view word) {
    return i < t.size() && Is_Word_Token(t[i]) && Same_Word(t[i].Text, word);
}

constexpr std::array<std::string_view, 74> Ada_Reserved = {
    "abort", "abs", "abstract", "accept", "access", "aliased", "all", "and", "array", "at", "begin", "body",
    "case", "constant", "declare", "delay", "delta", "digits", "do", "else", "elsif", "end", "entry",
    "exception", "exit", "for", "function", "generic", "goto", "if", "in", "interface", "is", "limited", "loop",
    "mod", "new", "not", "null", "of", "or", "others", "out", "overriding", "package", "parallel", "pragma",
    "private", "procedure", "protected", "raise", "range", "record", "rem", "renames", "requeue", "return",
    "reverse", "select", "separate", "some", "subtype", "synchronized", "tagged", "task", "terminate", "then",
    "type", "until", "use", "when", "while", "with", "xor"};

bool Reserved(std::string_view word) {
    return std::any_of(Ada_Reserved.begin(), Ada_Reserved.end(), [&](std::string_view r) { return Same_Word(word, r); });
}

// Words after which the next name is declared, named or closed, never called.
constexpr std::array<std::string_view, 13> Ada_Naming = {"end",    "procedure", "function", "entry", "package",
                                                        "body",   "type",      "subtype",  "task",  "protected",
                                                        "pragma", "goto",      "exit"};

bool Naming(std::string_view word) {
    return std::any_of(Ada_Naming.begin(), Ada_Naming.end(), [&](std::string_view r) { return Same_Word(word, r); });
}

Before_T Ada_Before(const std::vector<Token_T>& t) {
    Before_T b;
    const std::size_t n = t.size();
    b.Head_Word = n > 0 && (Word_Is(t, n - 1, "procedure") || Word_Is(t, n - 1, "function") ||
                            Word_Is(t, n - 1, "entry"));
    return b;
}

Facts_T Ada_Facts(const std::vector<Token_T>& t, const Before_T& before) {
    Facts_T f;
    std::size_t i = 0;
    // A label: <<Name>>, or Name : before a loop or a block.
    if (i < t.size() && Is_Punct(t[i], "<<")) {
        while (i < t.size() && !Is_Punct(t[i], ">>")) ++i;
        if (i < t.size()) ++i;
    }
    if (i + 2 < t.size() && Is_Word_Token(t[i]) && Is_Punct(t[i + 1], ":") &&
        (Word_Is(t, i + 2, "loop") || Word_Is(t, i + 2, "for") || Word_Is(t, i + 2, "while") ||
         Word_Is(t, i + 2, "declare") || Word_Is(t, i + 2, "begin"))) {
        i += 2;
    }
    if (Word_Is(t, i, "loop") || Word_Is(t, i, "while")) f.Loop = true;
    if (Word_Is(t, i, "for") && i + 1 < t.size() && Is_Word_Token(t[i + 1]) &&
        (i + 2 == t.size() || Word_Is(t, i + 2, "in") || Word_Is(t, i + 2, "of") || Is_Punct(t[i + 2], ":"))) {
        f.Loop = true;
    }
    // A subprogram head.
    std::size_t h = i;
    if (Word_Is(t, h, "not") && Word_Is(t, h + 1, "overriding")) {
        h += 2;
    } else if (Word_Is(t, h, "overriding")) {
        h += 1;
    } else if ((Word_Is(t, h, "with") || Word_Is(t, h, "generic")) &&
               (Word_Is(t, h + 1, "procedure") || Word_Is(t, h + 1, "function"))) {
        h += 1;
    }
    // An accept statement is the body of a call of an entry.
    // Not the profile of an access type, its words alone on a line: procedure (X : T); function return T.
    const bool named = h + 1 >= t.size() || t[h + 1].Kind == Token_T::Kind_T::Literal ||
                       (Is_Word_Token(t[h + 1]) && !Reserved(t[h + 1].Text));
    if ((Word_Is(t, h, "procedure") || Word_Is(t, h, "function") || Word_Is(t, h, "entry") ||
         Word_Is(t, h, "accept")) && named) {
        f.Head = true;
    } else if (h == t.size() && h > i) {
        f.Head_Follows = true;  // overriding, alone on its line
    } else if (t.size() == i + 1 && Word_Is(t, i, "generic")) {
        f.Head = true;  // a generic subprogram's head begins at generic
    } else if (Word_Is(t, i, "separate")) {
        f.Head_Follows = true;
    } else if (before.Head_Word && i == 0 && !t.empty() &&
               ((Is_Word_Token(t[0]) && !Reserved(t[0].Text)) || t[0].Kind == Token_T::Kind_T::Literal)) {
        f.Head = true;  // the name of a head whose word ends the line before: with procedure / Action
    }
    // A call: a name before a parenthesis (a call, an index or a conversion: Ada cannot tell), or a name
    // that may be a function's call without parameters. In a head, only in a default or in the body of an
    // expression function; the names of a declaration before its := are declared, not called.
    int paren = 0;
    int default_paren = -1;   // the parenthesis depth at which a head's default began; -1: in none
    bool body = false;        // the expression of an expression function
    bool declared = false;    // Name [, Name] : ... before :=
    for (std::size_t k = i; k < t.size(); ++k) {
        const Token_T& x = t[k];
        if (Is_Punct(x, "(")) {
            ++paren;
            continue;
        }
        if (Is_Punct(x, ")")) {
            if (--paren < default_paren) default_paren = -1;
            continue;
        }
        if (Is_Punct(x, ";") && paren == default_paren) default_paren = -1;
        if (Is_Punct(x, ":=")) {
            declared = false;
            if (f.Head) default_paren = paren;
            continue;
        }
        if (f.Head && Word_Is(t, k, "is") && k + 1 < t.size() && Is_Punct(t[k + 1], "(")) body = true;
        if (Is_Punct(x, ":")) declared = true;
        if (!Is_Word_Token(x) || Reserved(x.Text) || Same_Word(x.Text, "true") || Same_Word(x.Text, "false")) continue;
        // An attribute, the prefix of one (a type or an object: T'First), a name declared or closed.
        if (k > 0 && (Is_Punct(t[k - 1], "'") || (Is_Word_Token(t[k - 1]) && Naming(t[k - 1].Text)))) continue;
        if (k + 1 < t.size() && Is_Punct(t[k + 1], "'")) continue;
        const bool expression = !f.Head || default_paren >= 0 || body;
        if (!expression) continue;
        if (k + 1 < t.size() && Is_Punct(t[k + 1], "(")) {
            f.Call = true;
            continue;
        }
        if (declared || (k > 0 && Word_Is(t, k - 1, "for"))) continue;  // a declared name, a loop parameter
        if (k + 1 < t.size() && (Is_Punct(t[k + 1], "=>") || Is_Punct(t[k + 1], ":") || Is_Punct(t[k + 1], ","))) {
            // A named association's formal, a declared name, or one of a list of them.
            if (!Is_Punct(t[k + 1], ",") || k == i) continue;
        }
        f.Call = true;
    }
    return f;
}

Holds_T Holds(const Facts_T& f) {
    if (f.Loop) return Holds_T::Loop;
    if (f.Head) return Holds_T::Subprogram;
    if (f.Call) return Holds_T::Call;
    return f.Code ? Holds_T::Other : Holds_T::Nothing;
}

std::string Number(Line_T line) { return std::to_string(line); }

std::string_view Part_Word(Part_T part) {
    return part == Part_T::Any ? "part" : Marks::Scanners::Part_Words[static_cast<std::size_t>(part)];
}

}  // namespace

std::optional<Question_T> Question_For(const Marks::Results::Result_T& result, std::uint64_t token) {
    const auto position = result.Keys.Position;
    if (position != Position_T::Above && position != Position_T::Below) return std::nullopt;
    if (result.Editor_Line == result.Mark_Editor_Line) return std::nullopt;
    Question_T q;
    q.Token = token;
    q.Target = result.Editor_Line;
    q.Position = position;
    const auto relation = result.Keys.Relation;
    q.Part = relation == Relation_T::Any || relation == Relation_T::This ? result.Keys.Part : Part_T::Any;
    return q;
}

std::string Comment_Message(const Answer_T& a) {
    std::string m = "the target, line " + Number(a.Target) + ", is inside a comment";
    if (a.Position == Position_T::Below) {
        if (a.Code_Line == 0) return m + ", and no code follows it";
        return m + "; the first code line after it is line " + Number(a.Code_Line) +
               ": put the mark right above that line";
    }
    if (a.Code_Line == 0) return m + ", and no code comes before it";
    return m + "; the last code line before it is line " + Number(a.Code_Line) +
           ": put the mark right below that line";
}

std::string Part_Message(const Answer_T& a) {
    std::string m;
    switch (a.Part) {
    case Part_T::Luup:
        m = "no loop begins on line " + Number(a.Target) + ", the target";
        break;
    case Part_T::Call:
        m = "line " + Number(a.Target) + ", the target, holds no call";
        break;
    default:
        m = "no subprogram's declaration or body begins on line " + Number(a.Target) + ", the target";
        break;
    }
    switch (a.Holds) {
    case Holds_T::Loop:
        return m + "; a loop begins there: did you mean \"loop\"?";
    case Holds_T::Call:
        return m + "; it holds a call: did you mean \"call\"?";
    case Holds_T::Subprogram:
        return m + "; a subprogram begins there: did you mean \"subprogram\"?";
    case Holds_T::Nothing:
        return m + "; it holds no code";
    case Holds_T::Other:
        break;
    }
    return m + "; is the mark on the " + std::string(Part_Word(a.Part)) + "'s own line?";
}

Reader_T::Reader_T(Language_T language, std::size_t keep_room) : Language(language), Keep_Room(keep_room) {}

void Reader_T::Restart(Language_T language) {
    Language = language;
    State = C_State_T{};
    Conditionals = C_Conditionals_T{};
    Rest_Is_Comment = false;
    In_Line = false;
    // A line's bytes are read only as far as its size.
    for (Record_T& r : History) {
        r.Line = 0;
        r.Size = r.First = 0;
        r.Start = C_State_T{};
        r.Code = r.Comment = r.Candidate = false;
        r.Last_Code_Before = 0;
    }
    History_Next = 0;
    Waiting.clear();
    Decided.clear();
    Last_Code_Line = 0;
    Kept.clear();
    Kept_Count = 0;
}

bool Reader_T::Keep(std::string_view lines, Line_T editor_line, Line_T count, bool with_feed) {
    if (!Waiting.empty() || Kept.size() + lines.size() + 1 > Keep_Room) return false;
    if (Kept_Count == 0) {
        Kept_First = editor_line;
    } else if (Kept_First + Kept_Count != editor_line) {
        return false;
    }
    Kept.append(lines);
    if (with_feed) Kept += '\n';
    Kept_Count += count;
    return true;
}

void Reader_T::Read_Kept() {
    if (Kept_Count == 0) return;
    Pass(Kept, Kept_First, Kept_Count);
    Kept.clear();
    Kept_Count = 0;
}

void Reader_T::Line(const Marks::Results::Line_Event_T& line) {
    // A whole line is kept with the lines before it; a piece of a long one is read at once.
    if (!In_Line && !line.Continued && Keep(line.Bytes, line.Editor_Line, 1, true)) return;
    Read_Kept();
    Read_Line(line);
}

void Reader_T::Passed(std::string_view lines, Line_T editor_line, Line_T count) {
    if (Keep(lines, editor_line, count, false)) return;
    Read_Kept();
    Pass(lines, editor_line, count);
}

void Reader_T::Read_Line(const Marks::Results::Line_Event_T& line) {
    Record_T& current = Current();
    std::size_t first = std::string_view::npos;
    if (!In_Line) {
        current.Line = line.Editor_Line;
        current.Start = State;
        const std::size_t size = std::min(line.Bytes.size(), Record_T::Max_Bytes);
        std::copy_n(line.Bytes.data(), size, current.Text);
        current.Size = static_cast<std::uint16_t>(size);
        first = First_Non_Blank(current.Bytes());
        current.First = static_cast<std::uint16_t>(first);
        current.Code = current.Comment = current.Candidate = false;
        Rest_Is_Comment = false;
    }
    Quick_Visitor_T v;
    if (Language == Language_T::C) {
        Read_C(line.Bytes, State, Conditionals, first, v);
    } else if (Rest_Is_Comment) {
        v.Comment = true;
    } else {
        Read_Ada(line.Bytes, v);
        Rest_Is_Comment = v.Comment;
    }
    current.Code |= v.Code;
    current.Comment |= v.Comment;
    In_Line = line.Continued;
    if (line.Continued) return;
    if (Language == Language_T::C) C_Line_End(line.Bytes, State);
    Finish_Line();
}

namespace {

// Whether a mark can stand for the line whose first byte that is no blank is at: one is there, and it opens
// no comment of the kind a mark's own tag begins with.
bool Is_Candidate(std::string_view bytes, std::size_t at, Language_T language) {
    // Two bytes compared in place: this runs for every line of the file.
    const char opener_head = language == Language_T::C ? '/' : '-';
    const char opener_tail = language == Language_T::C ? '*' : '-';
    return at < bytes.size() && !(at + 1 < bytes.size() && bytes[at] == opener_head && bytes[at + 1] == opener_tail);
}

// The start of the line that holds p, no earlier than first.
const char* Line_Start(const char* first, const char* p) {
    const char* feed = Marks::Bytes::Find_Last_Line_Feed(first, p);
    return feed != nullptr ? feed + 1 : first;
}

const Marks::Bytes::Byte_Set_T C_Line_Stops("/\"'{}#");
const Marks::Bytes::Byte_Set_T Hash("#");
const Marks::Bytes::Byte_Set_T Star("*");

}  // namespace

// The start of the line of p when only blanks stand before p on it, no earlier than first, the start of a
// line; or none.
const char* Opened_Line(const char* first, const char* p) {
    while (p > first && Is_Blank(p[-1])) --p;
    return p == first || p[-1] == '\n' ? p : nullptr;
}

// The star of the first "*/" in [p, end), whole lines, or end.
const char* Comment_End(Marks::Bytes::Stops_T& stops, const char* p, const char* end) {
    for (;;) {
        p = stops.Next(p, Star);
        if (p == end || p[1] == '/') return p;
        ++p;
    }
}

// Follows the state through the whole lines [first, end) as Read_C and C_Line_End would, line by line, and
// returns a byte of the last line that holds code, or none. It goes from one byte that may change the state
// to the next: in code, a brace, a comment and a literal are taken where they stand, and a directive's line
// is read whole, unless it holds no comment or literal; inside #if 0 only a directive changes anything, and inside a comment only its end; a line
// that begins in any other state is read whole. The bytes between change nothing, and in code every one
// that is no blank is code.
const char* Reader_T::Follow_C(const char* first, const char* end) {
    const char* last_code = nullptr;
    const char* p = first;
    Marks::Bytes::Stops_T stops(first, end);
    while (p < end) {
        const char* start = p;  // of a line read whole
        if (State.Mode == Mode_T::Code && !State.Directive) {
            const char* q = stops.Next(p, State.If0 > 0 ? Hash : C_Line_Stops);
            // The last code before a brace or a slash of code is that byte itself: only before another
            // stop are the bytes of the stretch looked at.
            const bool code_stop =
                q < end && (*q == '{' || *q == '}' || (*q == '/' && q[1] != '*' && q[1] != '/'));
            if (State.If0 == 0 && (!code_stop || State.Extern_C_Next)) {
                const char* code = q;
                while (code > p && (code[-1] == '\n' || Is_Blank(code[-1]))) --code;
                if (code > p) {
                    last_code = code - 1;
                    // extern "C++" int f (int);: a declaration, and the next brace opens a scope as any does.
                    State.Extern_C_Next = false;
                }
            }
            if (q == end) break;
            p = q + 1;
            switch (*q) {
            case '{':
            case '}':
                Count_Brace(*q, State);
                last_code = q;
                continue;
            case '/':
                if (q[1] == '*') {
                    const char* close = Comment_End(stops, q + 2, end);
                    if (close == end) {
                        State.Mode = Mode_T::Block_Comment;
                        return last_code;
                    }
                    p = close + 2;
                } else if (q[1] == '/') {
                    const char* feed = Marks::Bytes::Find_Line_Feed(q, end);
                    if (Ends_With_Backslash(std::string_view(q, static_cast<std::size_t>(feed - q)))) {
                        State.Mode = Mode_T::Line_Comment;
                    }
                    p = feed + 1;
                } else {
                    last_code = q;
                }
                continue;
            case '#': {
                start = Opened_Line(first, q);
                if (start == nullptr) {
                    // Only a directive's hash changes anything; in code it is code.
                    if (State.If0 == 0) {
                        last_code = q;
                        State.Extern_C_Next = false;
                    }
                    continue;
                }
                // A directive without a comment or a literal, as most are, changes only what its name and
                // a closing backslash tell; one with either is read whole.
                const char* feed = Marks::Bytes::Find_Line_Feed(q, end);
                const char* other = stops.Next(p, C_Line_Stops);
                while (other < feed && (*other == '{' || *other == '}' || *other == '#')) {
                    other = stops.Next(other + 1, C_Line_Stops);
                }
                if (other < feed) break;
                const std::string_view line(start, static_cast<std::size_t>(feed - start));
                if (Directive(line.substr(static_cast<std::size_t>(p - start)), State, Conditionals)) {
                    State.Directive = Ends_With_Backslash(line);
                }
                p = feed + 1;
                continue;
            }
            default: {  // a quote or an apostrophe
                // The literal's reading looks back from the quote only as far as a line feed, which stops
                // each of its looks as the line's start would: the run's start does for it, with no search.
                const char* feed = Marks::Bytes::Find_Line_Feed(q, end);
                const char* line = first;
                const Literal_T literal = Pass_Literal(line, q, feed, State, true);
                if (!literal.Literal) last_code = q;
                if (literal.After != nullptr) {
                    p = literal.After;
                } else {
                    C_Line_End(std::string_view(line, static_cast<std::size_t>(feed - line)), State);
                    p = feed + 1;
                }
                continue;
            }
            }
        } else if (State.Mode == Mode_T::Block_Comment && !State.Directive) {
            const char* close = Comment_End(stops, p, end);
            if (close == end) break;
            State.Mode = Mode_T::Code;
            p = close + 2;
            continue;
        }
        // A line read whole, from its start: p is one, or the line opens with a directive's hash.
        const char* feed = Marks::Bytes::Find_Line_Feed(start, end);
        const std::string_view text(start, static_cast<std::size_t>(feed - start));
        Quick_Visitor_T v;
        Read_C(text, State, Conditionals, First_Non_Blank(text), v);
        C_Line_End(text, State);
        if (v.Code) last_code = start;
        p = feed + 1;
    }
    return last_code;
}

// The start of the last line of [first, end), whole lines, that holds Ada code; or none. A line that no mark
// can stand for, blank or a comment, holds none, and is not read.
const char* Reader_T::Last_Ada_Code(const char* first, const char* end) const {
    while (end > first) {
        const char* start = Line_Start(first, end - 1);
        const std::string_view text(start, static_cast<std::size_t>(end - 1 - start));
        if (Is_Candidate(text, First_Non_Blank(text), Language)) {
            Quick_Visitor_T v;
            Read_Ada(text, v);
            if (v.Code) return start;
        }
        end = start;
    }
    return nullptr;
}

void Reader_T::Pass(std::string_view lines, Line_T editor_line, Line_T count) {
    const char* p = lines.data();
    const char* end = p + lines.size();
    Line_T number = editor_line;
    auto read_line = [&](const char* feed) {
        Read_Line({std::string_view(p, static_cast<std::size_t>(feed - p)), number, number, false, false});
        ++number;
        p = feed + 1;
    };
    // A question that waits for the next code line is decided by the lines as Line reads them.
    while (p < end && !Waiting.empty()) read_line(Marks::Bytes::Find_Line_Feed(p, end));
    // The last lines, back to the one that fills the history: read as Line reads them. The walk back notes
    // the lines it finds, so the walk forward searches nothing: in C every line, as long as there is room;
    // in Ada only the lines a mark can stand for, and the last, which the next line event may find in hand:
    // a line that is blank or a comment holds no code and leaves nothing to the next line.
    struct Tail_Line_T {
        const char* Start;
        const char* Feed;
        Line_T Number;
    };
    static constexpr std::size_t Tail_Room = 32;  // at least History_Size + 1
    Tail_Line_T tail_lines[Tail_Room];
    std::size_t tail_count = 0;
    bool all_noted = true;
    const char* tail = end;
    Line_T tail_number = editor_line + count;
    for (std::size_t candidates = 0; tail > p && candidates < History_Size; --tail_number) {
        const char* start = Line_Start(p, tail - 1);
        const std::string_view text(start, static_cast<std::size_t>(tail - 1 - start));
        const bool candidate = Is_Candidate(text, First_Non_Blank(text), Language);
        if (candidate) ++candidates;
        if (Language == Language_T::C || candidate || tail == end) {
            if (tail_count < Tail_Room) {
                tail_lines[tail_count++] = {start, tail - 1, tail_number - 1};
            } else {
                all_noted = false;
            }
        }
        tail = start;
    }
    if (p < tail) {
        const char* code = Language == Language_T::C ? Follow_C(p, tail) : Last_Ada_Code(p, tail);
        if (code != nullptr) {
            Last_Code_Line = tail_number - static_cast<Line_T>(std::count(code, tail, '\n'));
        }
        p = tail;
        number = tail_number;
    }
    if (all_noted) {
        while (tail_count > 0) {
            const Tail_Line_T& line = tail_lines[--tail_count];
            Read_Line({std::string_view(line.Start, static_cast<std::size_t>(line.Feed - line.Start)), line.Number,
                       line.Number, false, false});
        }
        return;
    }
    while (p < end) read_line(Marks::Bytes::Find_Line_Feed(p, end));
}

void Reader_T::Finish_Line() {
    Record_T& current = Current();
    current.Candidate = Is_Candidate(current.Bytes(), current.First, Language);
    current.Last_Code_Before = Last_Code_Line;
    if (current.Code) {
        Last_Code_Line = current.Line;
        if (!Waiting.empty()) Decide_Waiting(current);
    }
    if (current.Candidate && ++History_Next == History_Size) History_Next = 0;
}

namespace {

// The tokens of a line's code; whether it holds code.
bool Read_Tokens(Language_T language, const Record_T& record, std::vector<Token_T>& tokens) {
    tokens.clear();
    Token_Visitor_T v{&tokens};
    if (language == Language_T::C) {
        C_State_T s = record.Start;
        C_Conditionals_T c;
        v.State = &s;
        Read_C(record.Bytes(), s, c, record.First, v);
    } else {
        Read_Ada(record.Bytes(), v);
    }
    return v.Code;
}

// before: the code line before the line, when it is known.
Facts_T Read_Facts(Language_T language, const Record_T& record, const Record_T* before = nullptr) {
    static thread_local std::vector<Token_T> tokens;
    Before_T b;
    if (before != nullptr) {
        Read_Tokens(language, *before, tokens);
        b = language == Language_T::C ? C_Before(tokens) : Ada_Before(tokens);
    }
    const bool code = Read_Tokens(language, record, tokens);
    Facts_T f = language == Language_T::C ? C_Facts(tokens, b) : Ada_Facts(tokens, b);
    f.Code = code || record.Code;
    f.Comment = record.Comment;
    return f;
}

}  // namespace

void Reader_T::Decide_Waiting(const Record_T& record) {
    const Facts_T f = Read_Facts(Language, record);
    std::size_t kept = 0;
    for (auto& w : Waiting) {
        Answer_T a = w.Answer;
        if (a.Target >= record.Line) {
            Waiting[kept++] = w;
            continue;
        }
        switch (w.Need) {
        case Waiting_T::Need_T::Code_Line:
            a.Code_Line = record.Line;
            break;
        case Waiting_T::Need_T::Head:
            // static, then bool, then the name alone, then its parameters: each line may go on with the head.
            if (!f.Head && f.Head_Follows && w.Lines < 3) {
                ++w.Lines;
                Waiting[kept++] = w;
                continue;
            }
            a.Part_Mismatch = !f.Head && !(Language == Language_T::C && f.Opens_Paren);
            break;
        case Waiting_T::Need_T::Open_Paren:
            // The arguments, or the rest of the callee and then the arguments: (*info->callbacks
            // ->add_archive_element) (info, ...).
            a.Part_Mismatch = !f.Opens_Paren && !(f.Continues_Name && f.Call);
            break;
        }
        Decided.push_back(a);
    }
    Waiting.resize(kept);
}

void Reader_T::Ask(const Question_T& question) {
    Read_Kept();
    for (const Record_T& r : History) {
        if (r.Line == question.Target && r.Candidate) {
            Settle(r, question);
            return;
        }
    }
    Answer_T a;
    a.Token = question.Token;
    a.Target = question.Target;
    a.Position = question.Position;
    a.Part = question.Part;
    Decided.push_back(a);
}

void Reader_T::Settle(const Record_T& record, const Question_T& question) {
    const Record_T* before = nullptr;
    for (const Record_T& r : History) {
        if (r.Line == record.Last_Code_Before && r.Candidate && r.Code && record.Last_Code_Before != 0) before = &r;
    }
    const Facts_T f = Read_Facts(Language, record, before);
    Answer_T a;
    a.Token = question.Token;
    a.Target = question.Target;
    a.Position = question.Position;
    a.Part = question.Part;
    a.Seen = true;
    a.Holds = Holds(f);
    // The first code line after the target, when it has been read already (an "above" mark's target).
    const Record_T* next_code = nullptr;
    for (std::size_t k = 0; k < History_Size; ++k) {
        const Record_T& r = History[(History_Next + k) % History_Size];
        if (r.Line > record.Line && r.Candidate && r.Code && (next_code == nullptr || r.Line < next_code->Line)) {
            next_code = &r;
        }
    }
    auto wait = [&](Waiting_T::Need_T need) {
        if (next_code != nullptr) {
            Waiting.push_back({a, need});
            Decide_Waiting(*next_code);
        } else {
            Waiting.push_back({a, need});
        }
    };
    if (!f.Code) {
        if (f.Comment) {
            a.In_Comment = true;
            if (question.Position == Position_T::Above) {
                a.Code_Line = record.Last_Code_Before;
            } else {
                wait(Waiting_T::Need_T::Code_Line);
                return;
            }
        } else if (question.Part != Part_T::Any) {
            a.Part_Mismatch = true;
        }
        Decided.push_back(a);
        return;
    }
    switch (question.Part) {
    case Part_T::Luup:
        a.Part_Mismatch = !f.Loop && !f.Maybe_Loop;
        break;
    case Part_T::Call:
        if (!f.Call && f.Trailing_Name) {
            wait(Waiting_T::Need_T::Open_Paren);
            return;
        }
        a.Part_Mismatch = !f.Call;
        break;
    case Part_T::Subprogram:
        if (!f.Head && f.Head_Follows) {
            a.Holds = Holds_T::Other;
            wait(Waiting_T::Need_T::Head);
            return;
        }
        a.Part_Mismatch = !f.Head;
        break;
    case Part_T::Any:
        break;
    }
    Decided.push_back(a);
}

void Reader_T::End() {
    // The lines kept are left unread: while any are kept no question waits for them, and they are read only
    // for a question asked after the end, if one comes.
    if (In_Line) {
        In_Line = false;
        if (Language == Language_T::C) C_Line_End(Current().Bytes(), State);
        Finish_Line();
    }
    for (auto& w : Waiting) {
        Answer_T a = w.Answer;
        if (w.Need != Waiting_T::Need_T::Code_Line) a.Part_Mismatch = true;
        Decided.push_back(a);
    }
    Waiting.clear();
}

}  // namespace Check::Code
