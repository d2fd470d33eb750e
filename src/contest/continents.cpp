// The continent of each country of the prefix table, by the country name the table's data
// lines carry (the entity names of the country file the table is built from; this list
// from its version 20230502). The table's points digit tells Europe from the rest only; the
// rules for an entrant outside OK/OM need the continent itself.
#include "contest/continents.h"

#include <algorithm>
#include <iterator>

namespace {

// Answers which continent a country belongs to by binary search in one constant array. Each row
// pairs a name with a two-letter code, and both are views of string literals, so nothing is
// allocated, loaded or freed. The search relies on the rows standing in ascending byte order of
// the name, which nothing checks when the program is built or run. A row out of place can hide
// itself and other rows, and the lookup then answers with an empty view, just as it does for a
// name that was never listed.
struct CountryContinent {
    // The search key, compared byte for byte: case, dots, hyphens and blanks all count, so
    // "Guinea-Bissau" and "Guinea" are separate rows and "guinea" finds neither. ParseCountryFile
    // takes the commas out of an entity's name before it reaches a table line, so a name that has
    // a comma in the country file must be entered here without it.
    std::string_view country;
    // One of six codes. Antarctica is filed under "SA", so "AN" does not occur in this list,
    // although the country file parser accepts it as a continent. Code that compares the result
    // needs no case for it as long as the rows stay as they are.
    std::string_view continent;
};

// Sorted by name.
constexpr CountryContinent continents[] = {
    {"Afghanistan", "AS"}, {"African Italy", "AF"}, {"Agalega & St. Brandon", "AF"},
    {"Aland Islands", "EU"}, {"Alaska", "NA"}, {"Albania", "EU"}, {"Algeria", "AF"},
    {"American Samoa", "OC"}, {"Amsterdam & St. Paul Is.", "AF"}, {"Andaman & Nicobar Is.", "AS"},
    {"Andorra", "EU"}, {"Angola", "AF"}, {"Anguilla", "NA"}, {"Annobon Island", "AF"},
    {"Antarctica", "SA"}, {"Antigua & Barbuda", "NA"}, {"Argentina", "SA"}, {"Armenia", "AS"},
    {"Aruba", "SA"}, {"Ascension Island", "AF"}, {"Asiatic Russia", "AS"}, {"Asiatic Turkey", "AS"},
    {"Austral Islands", "OC"}, {"Australia", "OC"}, {"Austria", "EU"}, {"Aves Island", "NA"},
    {"Azerbaijan", "AS"}, {"Azores", "EU"}, {"Bahamas", "NA"}, {"Bahrain", "AS"},
    {"Baker & Howland Islands", "OC"}, {"Balearic Islands", "EU"}, {"Banaba Island", "OC"},
    {"Bangladesh", "AS"}, {"Barbados", "NA"}, {"Bear Island", "EU"}, {"Belarus", "EU"}, {"Belgium", "EU"},
    {"Belize", "NA"}, {"Benin", "AF"}, {"Bermuda", "NA"}, {"Bhutan", "AS"}, {"Bolivia", "SA"},
    {"Bonaire", "SA"}, {"Bosnia-Herzegovina", "EU"}, {"Botswana", "AF"}, {"Bouvet", "AF"},
    {"Brazil", "SA"}, {"British Virgin Islands", "NA"}, {"Brunei Darussalam", "OC"}, {"Bulgaria", "EU"},
    {"Burkina Faso", "AF"}, {"Burundi", "AF"}, {"Cambodia", "AS"}, {"Cameroon", "AF"}, {"Canada", "NA"},
    {"Canary Islands", "AF"}, {"Cape Verde", "AF"}, {"Cayman Islands", "NA"},
    {"Central African Republic", "AF"}, {"Central Kiribati", "OC"}, {"Ceuta & Melilla", "AF"},
    {"Chad", "AF"}, {"Chagos Islands", "AF"}, {"Chatham Islands", "OC"}, {"Chesterfield Islands", "OC"},
    {"Chile", "SA"}, {"China", "AS"}, {"Christmas Island", "OC"}, {"Clipperton Island", "NA"},
    {"Cocos (Keeling) Islands", "OC"}, {"Cocos Island", "NA"}, {"Colombia", "SA"}, {"Comoros", "AF"},
    {"Conway Reef", "OC"}, {"Corsica", "EU"}, {"Costa Rica", "NA"}, {"Cote d'Ivoire", "AF"},
    {"Crete", "EU"}, {"Croatia", "EU"}, {"Crozet Island", "AF"}, {"Cuba", "NA"}, {"Curacao", "SA"},
    {"Cyprus", "AS"}, {"Czech Republic", "EU"}, {"DPR of Korea", "AS"}, {"Dem. Rep. of the Congo", "AF"},
    {"Denmark", "EU"}, {"Desecheo Island", "NA"}, {"Djibouti", "AF"}, {"Dodecanese", "EU"},
    {"Dominica", "NA"}, {"Dominican Republic", "NA"}, {"Ducie Island", "OC"}, {"East Malaysia", "OC"},
    {"Easter Island", "SA"}, {"Eastern Kiribati", "OC"}, {"Ecuador", "SA"}, {"Egypt", "AF"},
    {"El Salvador", "NA"}, {"England", "EU"}, {"Equatorial Guinea", "AF"}, {"Eritrea", "AF"},
    {"Estonia", "EU"}, {"Ethiopia", "AF"}, {"European Russia", "EU"}, {"European Turkey", "EU"},
    {"Falkland Islands", "SA"}, {"Faroe Islands", "EU"}, {"Fed. Rep. of Germany", "EU"},
    {"Fernando de Noronha", "SA"}, {"Fiji", "OC"}, {"Finland", "EU"}, {"France", "EU"},
    {"Franz Josef Land", "EU"}, {"French Guiana", "SA"}, {"French Polynesia", "OC"}, {"Gabon", "AF"},
    {"Galapagos Islands", "SA"}, {"Georgia", "AS"}, {"Ghana", "AF"}, {"Gibraltar", "EU"},
    {"Glorioso Islands", "AF"}, {"Greece", "EU"}, {"Greenland", "NA"}, {"Grenada", "NA"},
    {"Guadeloupe", "NA"}, {"Guam", "OC"}, {"Guantanamo Bay", "NA"}, {"Guatemala", "NA"},
    {"Guernsey", "EU"}, {"Guinea", "AF"}, {"Guinea-Bissau", "AF"}, {"Guyana", "SA"}, {"Haiti", "NA"},
    {"Hawaii", "OC"}, {"Heard Island", "AF"}, {"Honduras", "NA"}, {"Hong Kong", "AS"}, {"Hungary", "EU"},
    {"ITU HQ", "EU"}, {"Iceland", "EU"}, {"India", "AS"}, {"Indonesia", "OC"}, {"Iran", "AS"},
    {"Iraq", "AS"}, {"Ireland", "EU"}, {"Isle of Man", "EU"}, {"Israel", "AS"}, {"Italy", "EU"},
    {"Jamaica", "NA"}, {"Jan Mayen", "EU"}, {"Japan", "AS"}, {"Jersey", "EU"}, {"Johnston Island", "OC"},
    {"Jordan", "AS"}, {"Juan Fernandez Islands", "SA"}, {"Juan de Nova Europa", "AF"},
    {"Kaliningrad", "EU"}, {"Kazakhstan", "AS"}, {"Kenya", "AF"}, {"Kerguelen Islands", "AF"},
    {"Kermadec Islands", "OC"}, {"Kingdom of Eswatini", "AF"}, {"Kure Island", "OC"}, {"Kuwait", "AS"},
    {"Kyrgyzstan", "AS"}, {"Lakshadweep Islands", "AS"}, {"Laos", "AS"}, {"Latvia", "EU"},
    {"Lebanon", "AS"}, {"Lesotho", "AF"}, {"Liberia", "AF"}, {"Libya", "AF"}, {"Liechtenstein", "EU"},
    {"Lithuania", "EU"}, {"Lord Howe Island", "OC"}, {"Luxembourg", "EU"}, {"Macao", "AS"},
    {"Macquarie Island", "OC"}, {"Madagascar", "AF"}, {"Madeira Islands", "AF"}, {"Malawi", "AF"},
    {"Maldives", "AS"}, {"Mali", "AF"}, {"Malpelo Island", "SA"}, {"Malta", "EU"},
    {"Mariana Islands", "OC"}, {"Market Reef", "EU"}, {"Marquesas Islands", "OC"},
    {"Marshall Islands", "OC"}, {"Martinique", "NA"}, {"Mauritania", "AF"}, {"Mauritius", "AF"},
    {"Mayotte", "AF"}, {"Mellish Reef", "OC"}, {"Mexico", "NA"}, {"Micronesia", "OC"},
    {"Midway Island", "OC"}, {"Minami Torishima", "OC"}, {"Moldova", "EU"}, {"Monaco", "EU"},
    {"Mongolia", "AS"}, {"Montenegro", "EU"}, {"Montserrat", "NA"}, {"Morocco", "AF"},
    {"Mount Athos", "EU"}, {"Mozambique", "AF"}, {"Myanmar", "AS"}, {"N.Z. Subantarctic Is.", "OC"},
    {"Namibia", "AF"}, {"Nauru", "OC"}, {"Navassa Island", "NA"}, {"Nepal", "AS"}, {"Netherlands", "EU"},
    {"New Caledonia", "OC"}, {"New Zealand", "OC"}, {"Nicaragua", "NA"}, {"Niger", "AF"},
    {"Nigeria", "AF"}, {"Niue", "OC"}, {"Norfolk Island", "OC"}, {"North Cook Islands", "OC"},
    {"North Macedonia", "EU"}, {"Northern Ireland", "EU"}, {"Norway", "EU"}, {"Ogasawara", "AS"},
    {"Oman", "AS"}, {"Pakistan", "AS"}, {"Palau", "OC"}, {"Palestine", "AS"},
    {"Palmyra & Jarvis Islands", "OC"}, {"Panama", "NA"}, {"Papua New Guinea", "OC"}, {"Paraguay", "SA"},
    {"Peru", "SA"}, {"Peter 1 Island", "SA"}, {"Philippines", "OC"}, {"Pitcairn Island", "OC"},
    {"Poland", "EU"}, {"Portugal", "EU"}, {"Pr. Edward & Marion Is.", "AF"}, {"Pratas Island", "AS"},
    {"Puerto Rico", "NA"}, {"Qatar", "AS"}, {"Republic of Korea", "AS"}, {"Republic of Kosovo", "EU"},
    {"Republic of South Sudan", "AF"}, {"Republic of the Congo", "AF"}, {"Reunion Island", "AF"},
    {"Revillagigedo", "NA"}, {"Rodriguez Island", "AF"}, {"Romania", "EU"}, {"Rotuma Island", "OC"},
    {"Rwanda", "AF"}, {"Saba & St. Eustatius", "NA"}, {"Sable Island", "NA"}, {"Samoa", "OC"},
    {"San Andres & Providencia", "NA"}, {"San Felix & San Ambrosio", "SA"}, {"San Marino", "EU"},
    {"Sao Tome & Principe", "AF"}, {"Sardinia", "EU"}, {"Saudi Arabia", "AS"}, {"Scarborough Reef", "AS"},
    {"Scotland", "EU"}, {"Senegal", "AF"}, {"Serbia", "EU"}, {"Seychelles", "AF"},
    {"Shetland Islands", "EU"}, {"Sicily", "EU"}, {"Sierra Leone", "AF"}, {"Singapore", "AS"},
    {"Sint Maarten", "NA"}, {"Slovak Republic", "EU"}, {"Slovenia", "EU"}, {"Solomon Islands", "OC"},
    {"Somalia", "AF"}, {"South Africa", "AF"}, {"South Cook Islands", "OC"},
    {"South Georgia Island", "SA"}, {"South Orkney Islands", "SA"}, {"South Sandwich Islands", "SA"},
    {"South Shetland Islands", "SA"}, {"Sov Mil Order of Malta", "EU"}, {"Spain", "EU"},
    {"Spratly Islands", "AS"}, {"Sri Lanka", "AS"}, {"St. Barthelemy", "NA"}, {"St. Helena", "AF"},
    {"St. Kitts & Nevis", "NA"}, {"St. Lucia", "NA"}, {"St. Martin", "NA"}, {"St. Paul Island", "NA"},
    {"St. Peter & St. Paul", "SA"}, {"St. Pierre & Miquelon", "NA"}, {"St. Vincent", "NA"},
    {"Sudan", "AF"}, {"Suriname", "SA"}, {"Svalbard", "EU"}, {"Swains Island", "OC"}, {"Sweden", "EU"},
    {"Switzerland", "EU"}, {"Syria", "AS"}, {"Taiwan", "AS"}, {"Tajikistan", "AS"}, {"Tanzania", "AF"},
    {"Temotu Province", "OC"}, {"Thailand", "AS"}, {"The Gambia", "AF"}, {"Timor - Leste", "OC"},
    {"Togo", "AF"}, {"Tokelau Islands", "OC"}, {"Tonga", "OC"}, {"Trindade & Martim Vaz", "SA"},
    {"Trinidad & Tobago", "SA"}, {"Tristan da Cunha & Gough", "AF"}, {"Tromelin Island", "AF"},
    {"Tunisia", "AF"}, {"Turkmenistan", "AS"}, {"Turks & Caicos Islands", "NA"}, {"Tuvalu", "OC"},
    {"UK Base Areas on Cyprus", "AS"}, {"US Virgin Islands", "NA"}, {"Uganda", "AF"}, {"Ukraine", "EU"},
    {"United Arab Emirates", "AS"}, {"United Nations HQ", "NA"}, {"United States of America", "NA"},
    {"Uruguay", "SA"}, {"Uzbekistan", "AS"}, {"Vanuatu", "OC"}, {"Vatican City", "EU"},
    {"Venezuela", "SA"}, {"Vienna Intl Ctr", "EU"}, {"Vietnam", "AS"}, {"Wake Island", "OC"},
    {"Wales", "EU"}, {"Wallis & Futuna Islands", "OC"}, {"West Malaysia", "AS"},
    {"Western Kiribati", "OC"}, {"Western Sahara", "AF"}, {"Willis Island", "OC"}, {"Yemen", "AS"},
    {"Zambia", "AF"}, {"Zimbabwe", "AF"},
};

}  // namespace

// The view returned points at a literal in the array, so it stays valid for the whole run and the
// caller need not copy it. The argument is only read during the call and may be a temporary.
// Unknown names are an ordinary result and not an error: the caller has to test for the empty view
// before it treats the answer as a continent.
std::string_view ContinentOfCountry(std::string_view country) {
    // Finds the first row whose name is not less than the one asked for. The comparison must be
    // the order the rows are sorted in, which is by character code and not alphabetical: capitals
    // come before small letters, so "ITU HQ" stands before "Iceland", "DPR of Korea" before "Dem.
    // Rep. of the Congo" and "Juan Fernandez Islands" before "Juan de Nova Europa". A name that
    // begins another one comes first, as "Guinea" before "Guinea-Bissau". New rows have to follow
    // the same order.
    auto found = std::lower_bound(std::begin(continents), std::end(continents), country,
                                  [](const CountryContinent& entry, std::string_view name) { return entry.country < name; });
    // The search gives a position even when the name is absent, so the row must be compared again.
    // "Atlantis" lands on "Austral Islands" and is refused by the second test. A name after
    // "Zimbabwe" gives the end of the array, which must not be read, so the end test has to stand
    // first. An empty name lands on the first row and is refused as well.
    if (found == std::end(continents) || found->country != country) return {};
    // The answer goes by the row's name alone, so parts of one state can differ: "European Russia"
    // gives "EU" and "Asiatic Russia" "AS", "Alaska" gives "NA" and "Hawaii" "OC".
    return found->continent;
}

// Taken from the array's own size, so it follows when rows are added or removed. It counts rows: a
// name entered twice would count twice, while the lookup would only reach the first of the two.
std::size_t ContinentCountryCount() { return std::size(continents); }
