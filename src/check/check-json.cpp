// SPDX-License-Identifier: Apache-2.0
#include "check-json.hpp"

#include "marks-output.hpp"

#include <nlohmann/json.hpp>

namespace Check::Json {
namespace {

using Ordered = nlohmann::ordered_json;

std::string Dump(const Ordered& value) { return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace); }

class Json_Writer_T final : public Findings::Writer_T {
public:
    void Start_Run(std::span<const Check_Ref>) override {}
    void Put_File(std::string_view file, std::span<const Findings::Finding_T> findings) override {
        bool exact = Is_UTF8(file);
        for (const Findings::Finding_T& finding : findings) {
            Ordered object;
            object["file"] = std::string(file);
            if (!exact) {
                Ordered bytes = Ordered::array();
                for (char c : file) bytes.push_back(static_cast<unsigned char>(c));
                object["file_bytes"] = std::move(bytes);
            }
            object["line"] = finding.Line > 0 ? finding.Line : 1;
            object["column"] = finding.Column > 0 ? finding.Column : 1;
            object["scrivel_line"] = finding.Scrivel_Line > 0 ? Ordered(finding.Scrivel_Line) : Ordered(nullptr);
            object["severity"] = std::string(Severity_Word(finding.Severity));
            object["check"] = std::string(finding.Check->Name());
            object["message"] = finding.Message;
            // Only where it holds, so that the objects of the other findings keep their shape.
            if (finding.Suppressed) object["suppressed"] = true;
            Marks::Output::Put(Dump(object).append("\n"));
        }
    }
    void Finish_Run() override {}
};

Json_Writer_T The_Writer;

}  // namespace

Findings::Writer_T* Writer() { return &The_Writer; }

bool Is_UTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            ++i;
            continue;
        }
        std::size_t size = byte >= 0xC2 && byte <= 0xDF ? 2 : byte >= 0xE0 && byte <= 0xEF ? 3 : byte >= 0xF0 && byte <= 0xF4 ? 4 : 0;
        if (size == 0 || i + size > text.size()) return false;
        auto second = static_cast<unsigned char>(text[i + 1]);
        unsigned char low = 0x80, high = 0xBF;
        if (byte == 0xE0) low = 0xA0;
        if (byte == 0xED) high = 0x9F;
        if (byte == 0xF0) low = 0x90;
        if (byte == 0xF4) high = 0x8F;
        if (second < low || second > high) return false;
        for (std::size_t j = 2; j < size; ++j) {
            if ((static_cast<unsigned char>(text[i + j]) & 0xC0) != 0x80) return false;
        }
        i += size;
    }
    return true;
}

std::string String(std::string_view text) { return Dump(Ordered(std::string(text))); }

}  // namespace Check::Json
