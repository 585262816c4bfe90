// GPMLDescriptor: one object of the status agent's database: its wide name, a 32-bit id and its
// value as opaque bytes. Ordered by name (exact, case counts); equal when the names and then the
// bytes are equal.
//
// Stored form (after the root part):
//   u32  class version word, 1
//   u32  name length n, then n 16-bit characters
//   u32  id
//   u32  byte count m, then m bytes
#pragma once

#include <cstdint>

#include "framework/core/GBaseObject.h"
#include "rw/RWCString.h"
#include "rw/RWWString.h"

class GPMLDescriptor : public GBaseObject {
 public:
  GPMLDescriptor() = default;
  GPMLDescriptor(const RWWString& name, std::uint32_t id, const RWCString& bytes,
                 std::uint32_t key = 0)
      : GBaseObject(key), name_(name), id_(id), bytes_(bytes) {}
  GPMLDescriptor(const GPMLDescriptor& other) = default;
  GPMLDescriptor& operator=(const GPMLDescriptor& other) = default;
  ~GPMLDescriptor() override = default;

  RWCollectable* CreateInstance() const override;
  RWCollectable* Clone() const override;
  RWClassID IsA() const override;
  // The root part + 2 x name length + 8 + byte count + 8.
  std::uint32_t StoredByteCount() const override;
  void RestoreContents(RWVirtualInStream& stream) override;
  void RestoreContents(RWBinaryFile& file) override;
  void SaveContents(RWVirtualOutStream& stream) const override;
  void SaveContents(RWBinaryFile& file) const override;
  bool IsKindOf(RWClassID id) const override;
  // This object, or one of the same class with equal name and bytes.
  bool IsSameKey(const GBaseObject* other) const override;

  // <0, 0, >0 by name.
  int CompareName(const GPMLDescriptor& other) const;
  bool operator<(const GPMLDescriptor& other) const { return CompareName(other) < 0; }
  bool operator==(const GPMLDescriptor& other) const;

  const RWWString& GetName() const { return name_; }
  std::uint32_t GetId() const { return id_; }
  const RWCString& GetBytes() const { return bytes_; }

  static RWClassID ClassId();
  static const char* ClassName() { return "GPMLDescriptor"; }
  static RWCollectable* Create();

 private:
  template <typename Carrier>
  void Save(Carrier& carrier) const;
  template <typename Carrier>
  void Restore(Carrier& carrier);

  RWWString name_;
  std::uint32_t id_ = 0;
  RWCString bytes_;
};
