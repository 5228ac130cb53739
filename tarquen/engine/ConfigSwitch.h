// The configuration switches the engine reads once per host session: read on first use and
// read again after the host is reset, so that a new session sees its own values.
#pragma once

class ConfigSwitch {
 public:
  // `whenUndefined` is the switch while its variable is undefined; a defined variable switches
  // on when its integer value is not 0.
  constexpr ConfigSwitch(const wchar_t* name, bool whenUndefined) : m_name(name), m_whenUndefined(whenUndefined) {}
  ConfigSwitch(const ConfigSwitch&) = delete;
  ConfigSwitch& operator=(const ConfigSwitch&) = delete;

  bool On() { return Value() != 0; }
  // The variable's integer value; undefined: 1 or 0 as whenUndefined says.
  int Value();
  // Every switch is read again on its next use; the host's reset calls it.
  static void ForgetAll();

 private:
  const wchar_t* m_name;
  bool m_whenUndefined;
  int m_value = 0;
  unsigned m_readInSession = 0;  // 0: never read
};

// A decimal setting read like a switch: once per host session, the default while undefined.
class ConfigDecimal {
 public:
  constexpr ConfigDecimal(const wchar_t* name, double whenUndefined) : m_name(name), m_whenUndefined(whenUndefined) {}
  ConfigDecimal(const ConfigDecimal&) = delete;
  ConfigDecimal& operator=(const ConfigDecimal&) = delete;

  double Value();

 private:
  const wchar_t* m_name;
  double m_whenUndefined;
  double m_value = 0.0;
  unsigned m_readInSession = 0;
};
