#pragma once
// Grid systems of the active model (the model's `grids` in the design file): named sets of axis
// lines with the storey they belong to. The virtual operations are in the order callers rely on;
// every object handed out belongs to the caller, who deletes it.
#include <hsa/core/status.h>

#include <string>

struct KCElementDescr;

class HSA_HOST_API IGridAxis {
 public:
  virtual ~IGridAxis();
  virtual void GetTag(std::wstring& tag) const = 0;
  // 1, 3, 5: U axes; 2, 4, 6: V axes; others W.
  virtual int GetKind() const = 0;
  // A line element (type 3) in the model's UOR; the caller frees it with hsaElmdscr_freeAll.
  virtual KCElementDescr* GetGeometry() const = 0;
};

class HSA_HOST_API IGridAxisList {
 public:
  virtual ~IGridAxisList();
  virtual int Count() const = 0;
  // A new object, or null for an index out of range.
  virtual IGridAxis* Get(int index) const = 0;
};

class HSA_HOST_API IGridSystem {
 public:
  virtual ~IGridSystem();
  // Called once before an export of the grid; nothing to compute here.
  virtual StatusInt Prepare() = 0;
  virtual void GetIdentifier(std::wstring& guid) const = 0;  // GUID text as written
  virtual void GetName(std::wstring& name) const = 0;
  virtual void GetDescription1(std::wstring& text) const = 0;
  virtual void GetDescription2(std::wstring& text) const = 0;
  // The three container texts (storey and building names); empty where the file gives none.
  virtual void GetContainerInfo(std::wstring& first, std::wstring& second, std::wstring& third) const = 0;
  virtual IGridAxisList* GetAxes() const = 0;
};

class HSA_HOST_API IGridSystemList {
 public:
  virtual ~IGridSystemList();
  virtual int Count() const = 0;
  virtual IGridSystem* Get(int index) const = 0;
};

// The grids of the active model (an empty list when it has none); null without an active model or
// when its grid records are malformed (a message-centre error names the fault).
HSA_HOST_API IGridSystemList* gridSystem_Create();
