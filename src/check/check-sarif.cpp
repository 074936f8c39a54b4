// SPDX-License-Identifier: Apache-2.0
#include "check-sarif.hpp"

#include "check-json.hpp"
#include "marks-output.hpp"
#include "scrivel-version.hpp"

#include <cstddef>

namespace Check::Sarif {
namespace {

constexpr std::string_view Schema = "https://json.schemastore.org/sarif-2.1.0.json";

std::string_view Level(Severity_T severity) { return Severity_Word(severity); }

class Sarif_Writer_T final : public Findings::Writer_T {
public:
    void Start_Run(std::span<const Check_Ref> checks) override {
        Checks = checks;
        First = true;
        std::string head = "{\"version\":\"2.1.0\",\"$schema\":\"";
        head.append(Schema)
            .append("\",\"runs\":[{\"tool\":{\"driver\":{\"name\":\"scrivel-check\",\"version\":\"")
            .append(Scrivel::Version)
            .append("\",\"semanticVersion\":\"")
            .append(Scrivel::Version)
            .append("\",\"rules\":[");
        for (std::size_t i = 0; i < checks.size(); ++i) {
            const Check_T& check = *checks[i];
            head.append(i == 0 ? "\n" : ",\n")
                .append("{\"id\":")
                .append(Json::String(check.Name()))
                .append(",\"shortDescription\":{\"text\":")
                .append(Json::String(std::string(check.Description()) + "."))
                .append("},\"defaultConfiguration\":{\"level\":\"")
                .append(Level(check.Severity()))
                .append("\"}}");
        }
        head.append("]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[");
        Marks::Output::Put(head);
    }

    void Put_File(std::string_view file, std::span<const Findings::Finding_T> findings) override {
        std::string uri = Json::String(Uri(file));
        for (const Findings::Finding_T& finding : findings) {
            Line.assign(First ? "\n" : ",\n");
            First = false;
            Line.append("{\"ruleId\":")
                .append(Json::String(finding.Check->Name()))
                .append(",\"ruleIndex\":")
                .append(std::to_string(Index_Of(finding.Check)))
                .append(",\"level\":\"")
                .append(Level(finding.Severity))
                .append("\",\"message\":{\"text\":")
                .append(Json::String(finding.Message))
                .append("}");
            if (finding.Line > 0) {
                Line.append(",\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":")
                    .append(uri)
                    .append("},\"region\":{\"startLine\":")
                    .append(std::to_string(finding.Line))
                    .append(",\"startColumn\":")
                    .append(std::to_string(finding.Character_Column))
                    .append("}}}]");
            }
            if (finding.Suppressed) Line.append(",\"suppressions\":[{\"kind\":\"inSource\"}]");
            Line.append("}");
            Marks::Output::Put(Line);
        }
    }

    void Finish_Run() override { Marks::Output::Put("\n]}]}\n"); }

private:
    std::size_t Index_Of(const Check_T* check) const {
        for (std::size_t i = 0; i < Checks.size(); ++i) {
            if (Checks[i] == check) return i;
        }
        return 0;
    }

    std::span<const Check_Ref> Checks;
    std::string Line;
    bool First = true;
};

Sarif_Writer_T The_Writer;

}  // namespace

Findings::Writer_T* Writer() { return &The_Writer; }

std::string Uri(std::string_view name) {
    constexpr char Hex[] = "0123456789ABCDEF";
    std::string uri = name.starts_with('/') ? "file://" : "";
    for (char c : name) {
        auto byte = static_cast<unsigned char>(c);
        bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                     c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            uri.push_back(c);
        } else {
            uri.append({'%', Hex[byte >> 4], Hex[byte & 15]});
        }
    }
    return uri;
}

}  // namespace Check::Sarif
