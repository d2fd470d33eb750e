// The version text shown in titles and exports: "2.2" and the code page 437 byte E1h.
#pragma once
constexpr char versionText[] = "2.2\xE1";
constexpr char versionPlain[] = "2.2";
// Where the newest version is published (help line 55, README "Home").
constexpr char projectHome[] = "the VARNO repository (README)";
