#include "client/core/Settings.h"

#include "client/core/Convert.h"
#include "client/core/SQLBuilder.h"
#include "client/core/Utils.h"
#include "platform/DataFolders.h"
#include "platform/DateTime.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace zel::client {

namespace {

std::string DefaultFileName() {
  std::string Name = std::filesystem::path(GetProgramPath()).stem().string();
  return platform::ClientUserDir() + (Name.empty() ? "ovdesk" : Name) + ".ini";
}

} // namespace

bool YNToBool(const std::string &Text) { return Text == "Y"; }

std::string BoolToYN(bool Value) { return Value ? "Y" : "N"; }

TSettings::TSettings(const std::string &FileName)
    : FIni(FileName.empty() ? DefaultFileName() : FileName) {}

TSettings::~TSettings() {
  try {
    UpdateFile();
  } catch (...) {
  }
}

TVariant TSettings::Read(const std::string &Section, const std::string &Key,
                         const TVariant &Default) const {
  if (!FIni.ValueExists(Section, Key))
    return Default;
  const std::string Text = FIni.ReadString(Section, Key, {});
  switch (Default.Type()) {
  case TVariantType::vtString: return Text;
  case TVariantType::vtInteger: return StrToIntDef0(Text);
  case TVariantType::vtFloat: return StrToFloatDef0(Text);
  case TVariantType::vtCurrency: return TVariant::Currency(StrToCurrDef0(Text));
  case TVariantType::vtDate: {
    long long Day = 0;
    // Stored as the stream's day numbers: 0001-01-01 is day 1.
    if (!TryTextToInt(Text, Day) || Day < platform::MinDay + platform::StreamDayOfDayZero ||
        Day > platform::MaxDay + platform::StreamDayOfDayZero)
      return {};
    return TVariant::Date(static_cast<double>(Day - platform::StreamDayOfDayZero));
  }
  case TVariantType::vtBoolean: return YNToBool(Text);
  case TVariantType::vtNull: return Text.empty() ? TVariant() : TVariant(Text);
  case TVariantType::vtEmpty: break;
  }
  return {};
}

std::string TSettings::ReadString(const std::string &Section, const std::string &Key,
                                  const std::string &Default) const {
  return Read(Section, Key, Default).AsString();
}

long long TSettings::ReadInteger(const std::string &Section, const std::string &Key,
                                 long long Default) const {
  return Read(Section, Key, Default).AsInteger();
}

bool TSettings::ReadBool(const std::string &Section, const std::string &Key, bool Default) const {
  return Read(Section, Key, Default).AsBool();
}

double TSettings::ReadFloat(const std::string &Section, const std::string &Key,
                            double Default) const {
  return Read(Section, Key, Default).AsFloat();
}

void TSettings::Write(const std::string &Section, const std::string &Key, const TVariant &Value) {
  std::string Text;
  switch (Value.Type()) {
  case TVariantType::vtString: Text = Value.AsString(); break;
  case TVariantType::vtInteger: Text = IntToText(Value.AsInteger()); break;
  case TVariantType::vtFloat:
  case TVariantType::vtCurrency: Text = FloatToText(Value.AsFloat()); break;
  case TVariantType::vtDate:
    Text = IntToText(platform::StreamDayOfDayZero +
                     static_cast<long long>(std::trunc(Value.AsFloat())));
    break;
  case TVariantType::vtBoolean: Text = BoolToYN(Value.AsBool()); break;
  case TVariantType::vtEmpty:
  case TVariantType::vtNull: {
    char Code[8];
    std::snprintf(Code, sizeof Code, "%04X", Value.IsNull() ? 1 : 0);
    throw platform::EIniError("Unsupported value type 0x" + std::string(Code) + " for [" + Section +
                              "] " + Key);
  }
  }
  FIni.WriteString(Section, Key, Text);
  FModified = true;
}

void TSettings::UpdateFile() {
  if (!FModified)
    return;
  FIni.UpdateFile(0600);
  FModified = false;
}

} // namespace zel::client
