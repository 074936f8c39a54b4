// SPDX-License-Identifier: Apache-2.0
#include "check-command.hpp"

int main(int argc, char** argv) { return Check::Command::Run(argc, argv); }
