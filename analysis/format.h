#pragma once
#include <string>
#include <string_view>

namespace hashdemo {

// Turns a number into text by one of the program's format masks, built from
// "#", "0", "." and a leading "-" (see format.cpp for the exact rules).
// Non-finite numbers give "inf", "-inf" (under a sign placeholder) and "nan".
std::string Format(double number, std::string_view mask);

} // namespace hashdemo
