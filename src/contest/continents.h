// The continent of a country of the prefix table ("EU", "AS", "AF", "NA", "SA", "OC").
#pragma once
#include <cstddef>
#include <string_view>

// Empty for a name the list does not hold.
std::string_view ContinentOfCountry(std::string_view country);
// How many countries the list holds.
std::size_t ContinentCountryCount();
