// SPDX-License-Identifier: Apache-2.0
#include "scrivel.hpp"

int main(int argc, char** argv) { return Scrivel::Run(argc, argv); }
