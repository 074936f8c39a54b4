// SPDX-License-Identifier: Apache-2.0
#include "check-text.hpp"

#include "marks-output.hpp"

#include <string>

namespace Check::Text {
namespace {

class Text_Writer_T final : public Findings::Writer_T {
public:
    void Start_Run(std::span<const Check_Ref>) override {}
    void Put_File(std::string_view file, std::span<const Findings::Finding_T> findings) override {
        for (const Findings::Finding_T& finding : findings) {
            // Silenced in the file: a line of text would undo the silence.
            if (finding.Suppressed) continue;
            Line.assign(file)
                .append(":")
                .append(std::to_string(finding.Line > 0 ? finding.Line : 1))
                .append(":")
                .append(std::to_string(finding.Column > 0 ? finding.Column : 1))
                .append(": ")
                .append(Severity_Word(finding.Severity))
                .append(": ")
                .append(finding.Message)
                .append(" [")
                .append(finding.Check->Name())
                .append("]\n");
            Marks::Output::Put(Line);
        }
    }
    void Finish_Run() override {}

private:
    std::string Line;
};

Text_Writer_T The_Writer;

}  // namespace

Findings::Writer_T* Writer() { return &The_Writer; }

}  // namespace Check::Text
