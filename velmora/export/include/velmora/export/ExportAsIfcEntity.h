#pragma once
// The class writer: it turns what an element exporter knows of one host
// element into the one IFC object of the element's mapped class, in a fixed
// sequence whose single steps the writers of particular classes change. It is
// made for one exporter, exports once and is deleted right after; what
// outlives it (type objects, relationships) keeps IFC objects, never writers.

#include <set>
#include <string>

#include <stepkit/rose.h>

class CClassMapping;
class CExpKemEntity;
class CExportTypeObject;
class CLocalPlacement;
struct WrittenObject;

class CExportAsIfcEntity {
 public:
  // Registers itself with the exporter, which outlives it.
  explicit CExportAsIfcEntity(CExpKemEntity* exporter);
  virtual ~CExportAsIfcEntity() = default;
  CExportAsIfcEntity(const CExportAsIfcEntity&) = delete;
  CExportAsIfcEntity& operator=(const CExportAsIfcEntity&) = delete;

  // The writer of an exporter by its mapped class; owned by the caller.
  static CExportAsIfcEntity* CreateWriter(CExpKemEntity* exporter);

  // The fixed sequence; the number of objects written (0 or 1).
  virtual int Export();
  // Fills a type object when it is made (once per type object): its
  // predefined type and, for a host element, the type's data groups.
  virtual void InitTypeObject(CExportTypeObject& typeObject);
  // The frame-parameter paths whose values tell type objects apart; none here.
  virtual const std::set<std::wstring>* GetTypeKeyPaths() const { return nullptr; }
  // Appends what tells this element's type object apart beyond its class and
  // name; nothing here.
  virtual void AppendTypeKey(std::wstring& /*key*/) {}
  virtual void PreparePlacement(CClassMapping* mapping);
  // Class-specific defaults on the new object; none here.
  virtual void InitClassAttributes() {}
  // The element's properties through its exporter's property exporter,
  // leaving out what its type object (null: none) carries.
  virtual void ExportProperties(CExportTypeObject* typeObject);
  // Joins the parent's aggregation (a part) or the spatial structure; the
  // placement the object is placed relative to, or null.
  virtual CLocalPlacement* RelateToContainer();

  // The mapped predefined type (NOTDEFINED when empty) on an object whose
  // class has a PredefinedType attribute; others are left alone.
  void SetPredefinedType(RoseObject* object) const;

  CExpKemEntity* GetExporter() const { return m_exporter; }
  // Null until Export has created it.
  RoseObject* GetObject() const { return m_object; }

 protected:
  // What the spatial structure and the relationship collector read of the
  // written object.
  WrittenObject Written();

  CExpKemEntity* m_exporter;
  RoseObject* m_object = nullptr;
};
