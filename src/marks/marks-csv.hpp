// SPDX-License-Identifier: Apache-2.0
// The result writer: turns every result into one line name,file,line,part,where on standard output, written
// in place in the output buffer. scrivel's result sink (the default hooks of Marks::Results); its field
// layout, the one table that both the room asked for and the bytes written come from, lives here.
#pragma once

#include "marks-results.hpp"

#include <string_view>

namespace Marks::Csv {

// At the start of every file, before its first result: makes the file field that its lines share.
void Start_File(std::string_view name);

// Writes the result line of result for the file last started. A name or file name that holds a comma, a
// double quote, a line feed or a carriage return is written between double quotes with its quotes doubled,
// except a name that is already a whole quoted field (see Is_Quoted_Field), which is written as it stands;
// so every line reads as five fields.
void Put(const Results::Result_T& result);

// A whole quoted field: it begins and ends with a double quote, and every double quote between is doubled.
bool Is_Quoted_Field(std::string_view text);

}  // namespace Marks::Csv
