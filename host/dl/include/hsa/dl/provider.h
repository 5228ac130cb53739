#pragma once
// The interface a property-provider library offers through its "CreateProvider" function
// (vtable slot order is the contract: one operation on the provider, eight on an enumerator).
struct KCElementDescr;

class PropertiesEnumerator {
 public:
  virtual const wchar_t* GetCatalogType() = 0;
  virtual const wchar_t* GetCatalogItem() = 0;
  virtual bool MoveNext() = 0;  // starts before the first property
  virtual const wchar_t* GetPropertySetName() = 0;
  virtual const wchar_t* GetPropertyName() = 0;
  virtual const wchar_t* GetValueType() = 0;
  virtual const wchar_t* GetValue() = 0;
  virtual void Release() = 0;  // destroys the enumerator

 protected:
  ~PropertiesEnumerator() = default;
};

class PropertiesProvider {
 public:
  // Null when the provider has nothing for the element.
  virtual PropertiesEnumerator* CreateEnumerator(KCElementDescr* element) = 0;

 protected:
  ~PropertiesProvider() = default;
};

using CreateProviderFunc = PropertiesProvider* (*)();
