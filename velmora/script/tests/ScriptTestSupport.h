#pragma once
// Helpers shared by the script's tests: the messages the host's message
// centre received, and instances made in the export's design.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <hsa/journal.h>
#include <hsa/port/text.h>
#include <stepkit/rose.h>
#include <velmora/testing/MessageCentre.h>

namespace stest {

using vtest::Briefs;
using vtest::Message;
using vtest::Messages;

inline void ClearMessages() { hsa::TheJournal().Clear(); }

// A new instance of the class in the current design.
inline RoseObject* New(const char* cls) { return RoseObject::Create(RoseDomain::Find(cls), RoseDesign::Current()); }

inline std::string U8(const wchar_t* text) { return pw::ToUtf8(text ? text : L""); }

}  // namespace stest
