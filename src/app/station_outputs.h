// The log's outputs to the station's other programs, tied to the run: the N1MM-style UDP
// broadcasts (export/n1mm_broadcast.h) and the score board posts (export/score_post.h),
// started with the screen, told of each contact by the entry cycle, and heard from in the
// entry-line editors' news hook, which also carries the radio's news.
#pragma once
#include <string>
#include <string_view>

#include "screen/field_edit.h"

// Start-up, once the contest is loaded: the outputs named on the command line. A score
// account that cannot be used is said on the message bar and posting stays off.
void StartStationOutputs();
// Every way out: the threads stopped (a post under way abandoned).
void StopStationOutputs();
// After the run, for the terminal: how many datagrams went and how many were refused (the
// first refusal's reason), when any was; else empty.
std::string OutputsEndNote();
// Whether the editors need the news hook for the outputs.
bool StationOutputsOn();
// The entry-line editors' news hook while a radio or an output is in use: the radio's
// news (RigNews), the score handed to the poster when it changed, the board's answer on
// the panel's edge, and the first refused datagram said once on the message bar.
uint16_t OutputsNews(const FieldEdit& edit);

// The entry cycle: a contact logged; an earlier one completed again after an edit (its
// call before the edit); an earlier one the keys changed and left without completing it,
// which goes out as an edit, or as taken off the log when its call was emptied. Only this
// computer's operator's writes go out: on a station network the contacts other computers
// logged or changed are sent by those computers, so a program that hears every computer
// of the station hears each change once.
void NoteContactLogged(int qso);
void NoteContactEdited(int qso, std::string_view callBefore);
void NoteContactLeft(int qso, std::string_view callBefore);
