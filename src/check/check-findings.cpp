// SPDX-License-Identifier: Apache-2.0
#include "check-findings.hpp"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>
#include <vector>

namespace Check::Findings {
namespace {

struct State_T {
    Writer_T* Writer = nullptr;
    bool In_File = false;
    std::string File_Name;
    std::vector<Finding_T> Findings;
    bool Failing = false;
};
State_T State;

void Note(const Finding_T& finding) {
    if (finding.Severity != Severity_T::Note && !finding.Suppressed) State.Failing = true;
}

void Say_Scrivel_Line(Finding_T& finding) {
    if (finding.Scrivel_Line > 0 && finding.Scrivel_Line != finding.Line) {
        finding.Message.append(" (scrivel numbers this line ").append(std::to_string(finding.Scrivel_Line)).append(")");
    }
}

void Keep(Finding_T finding) {
    Say_Scrivel_Line(finding);
    Note(finding);
    State.Findings.push_back(std::move(finding));
}

}  // namespace

void Start_Up(Writer_T* writer) {
    State = State_T{};
    State.Writer = writer;
}

void Start_Run() { State.Writer->Start_Run(All()); }

void Finish_Run() { State.Writer->Finish_Run(); }

void Start_File(std::string_view name) {
    State.In_File = true;
    State.File_Name.assign(name);
    State.Findings.clear();
}

void End_File() {
    if (!State.In_File) return;
    Order(State.Findings);
    if (!State.Findings.empty()) State.Writer->Put_File(State.File_Name, State.Findings);
    State.Findings.clear();
    State.In_File = false;
}

void Add_At_Line(const Check_T& check, const char* where, std::string message) {
    const File_T& file = Current_File();
    Finding_T finding{&check, check.Severity(), 1, 1, 1, 0, std::move(message)};
    if (file.Line.Editor_Line > 0) {
        finding.Line = file.Line.Editor_Line;
        finding.Scrivel_Line = file.Line.Line;
        if (where != nullptr) {
            Column_T column = Column_Of(where);
            finding.Column = column.Bytes;
            finding.Character_Column = column.Characters;
        }
    }
    Keep(std::move(finding));
}

void Add(const Check_T& check, Severity_T severity, std::int64_t editor_line, std::int64_t scrivel_line,
         std::string message) {
    Finding_T finding{&check, severity, editor_line > 0 ? editor_line : 1, 1, 1, editor_line > 0 ? scrivel_line : 0,
                      std::move(message)};
    Keep(std::move(finding));
}

void Add_At(const Check_T& check, std::int64_t editor_line, std::int64_t scrivel_line, Column_T column,
            std::string message, bool suppressed) {
    assert(editor_line > 0);
    Finding_T finding{&check, check.Severity(), editor_line, column.Bytes, column.Characters, scrivel_line,
                      std::move(message), suppressed};
    Keep(std::move(finding));
}

void Add_Outside(const Check_T& check, Severity_T severity, std::string_view file, std::string message) {
    Finding_T finding{&check, severity, file.empty() ? 0 : 1, file.empty() ? 0 : 1, file.empty() ? 0 : 1, 0,
                      std::move(message)};
    Note(finding);
    State.Writer->Put_File(file.empty() ? No_File : file, std::span<const Finding_T>(&finding, 1));
}

bool Failing() { return State.Failing; }

void Order(std::span<Finding_T> findings) {
    // Most files have no finding or one: then no sort, and no room taken for one.
    if (findings.size() < 2) return;
    std::ranges::stable_sort(findings, [](const Finding_T& a, const Finding_T& b) {
        if (a.Line != b.Line) return a.Line < b.Line;
        if (a.Column != b.Column) return a.Column < b.Column;
        return a.Check->Name() < b.Check->Name();
    });
}

}  // namespace Check::Findings
