// Persistent test classes and the carrier helpers.
#include "tests/support/RwPersistTestClasses.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <sstream>
#include <unordered_set>
#include <vector>

#include <unistd.h>

#include "rw/RWBTreeDictionary.h"
#include "rw/RWBinaryFile.h"
#include "rw/RWBinaryStream.h"
#include "rw/RWByteOrderStream.h"
#include "rw/RWCollectableAssociation.h"
#include "rw/RWCollectionBase.h"
#include "rw/RWHashTable.h"
#include "rw/RWPortableStream.h"
#include "rw/RWVirtualStream.h"
#include "rw/rwstore.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

namespace {

// A count of TestObject instances now alive, atomic so that objects made or destroyed on other
// threads are counted too.
std::atomic<int> g_alive{0};

}  // namespace

// Tests compare this count before and after a restore or delete to see whether objects leaked or
// were deleted twice.
int TestObjectsAlive() {
  return g_alive.load();
}

TestObject::TestObject() {
  ++g_alive;
}

// Copies are counted too, so objects made by Clone are balanced by their destructors.
TestObject::TestObject(const TestObject& other) : RWCollectable(other) {
  ++g_alive;
}

TestObject::~TestObject() {
  --g_alive;
}

// Nothrow new: an allocation failure returns null instead of throwing. The same holds for every
// Clone and Create here.
RWCollectable* TestLeaf::Clone() const {
  return new (std::nothrow) TestLeaf(*this);
}

RWCollectable* TestLeaf::Create() {
  return new (std::nothrow) TestLeaf;
}

RWCollectable* TestNode::Clone() const {
  return new (std::nothrow) TestNode(*this);
}

RWCollectable* TestNode::Create() {
  return new (std::nothrow) TestNode;
}

// 4 counts value_; each child adds its own stored size, in the same order SaveContents writes
// them.
std::uint32_t TestNode::StoredByteCount() const {
  return 4 + RWTotalStoredSize(child_[0]) + RWTotalStoredSize(child_[1]) +
         RWTotalStoredSize(child_[2]);
}

// Writes value_ first, then children 0, 1 and 2. Restore reads them back in exactly this order.
void TestNode::SaveContents(RWVirtualOutStream& stream) const {
  stream.Put(value_);
  stream << child_[0] << child_[1] << child_[2];
}

void TestNode::SaveContents(RWBinaryFile& file) const {
  (void)file.Write(value_);
  file << child_[0] << child_[1] << child_[2];
}

namespace {

bool ReadValue(RWVirtualInStream& stream, int& value) {
  stream.Get(value);
  return stream.Good() != 0;
}

bool ReadValue(RWBinaryFile& file, int& value) {
  return file.Read(value);
}

}  // namespace

// The children are cleared first, so a read that fails on value_ leaves all three null rather than
// holding old pointers. Each child is taken from an RWRestoredMember, and Keep(RWHold::kHolds) is
// called on it after its pointer is stored.
template <typename Carrier>
void TestNode::Restore(Carrier& carrier) {
  child_[0] = child_[1] = child_[2] = nullptr;
  if (!ReadValue(carrier, value_)) {
    return;
  }
  for (RWCollectable*& child : child_) {
    RWRestoredMember member(carrier, this);
    child = member.Object();
    member.Keep(RWHold::kHolds);
  }
}

void TestNode::RestoreContents(RWVirtualInStream& stream) {
  Restore(stream);
}

void TestNode::RestoreContents(RWBinaryFile& file) {
  Restore(file);
}

// Only nulls the pointers and deletes nothing.
void TestNode::ForgetRestoredMembers() {
  child_[0] = child_[1] = child_[2] = nullptr;
}

RWCollectable* TestValue::Clone() const {
  return new (std::nothrow) TestValue(*this);
}

RWCollectable* TestValue::Create() {
  return new (std::nothrow) TestValue;
}

// Any object that is not a TestValue falls back to the base comparison. TestValues compare by
// value_, giving -1, 0 or 1.
int TestValue::Compare(const RWCollectable* other) const {
  const auto* value = dynamic_cast<const TestValue*>(other);
  if (value == nullptr) {
    return RWCollectable::Compare(other);
  }
  return value_ < value->value_ ? -1 : (value_ > value->value_ ? 1 : 0);
}

// IsA must match as well, so an object whose IsA differs counts as unequal even when it has the
// same value_.
bool TestValue::IsEqual(const RWCollectable* other) const {
  const auto* value = dynamic_cast<const TestValue*>(other);
  return value != nullptr && value->IsA() == IsA() && value->value_ == value_;
}

void TestValue::SaveContents(RWVirtualOutStream& stream) const {
  stream.Put(value_);
}

void TestValue::SaveContents(RWBinaryFile& file) const {
  (void)file.Write(value_);
}

// The read result is ignored; callers learn of a failure from the carrier's state.
void TestValue::RestoreContents(RWVirtualInStream& stream) {
  (void)ReadValue(stream, value_);
}

void TestValue::RestoreContents(RWBinaryFile& file) {
  (void)ReadValue(file, value_);
}

RWCollectable* TestNamed::Clone() const {
  return new (std::nothrow) TestNamed(*this);
}

RWCollectable* TestNamed::Create() {
  return new (std::nothrow) TestNamed;
}

// The id is drawn once, on the first call, from a function-local static. Its value therefore
// depends on when ClassId is first called in the process.
RWClassID TestNamed::ClassId() {
  static const RWClassID id = RWCollectable::NextClassId();
  return id;
}

namespace {

// Builds one registration from the class's static Create, ClassId and ClassName.
template <typename T>
RWClassRegistration Entry() {
  return RWClassRegistration{&T::Create, T::ClassId(), T::ClassName()};
}

}  // namespace

// The table is built once, on the first call, and stays alive for the whole process; the number of
// entries is reported through `count`.
const RWClassRegistration* TestPersistClasses(std::size_t* count) {
  static const RWClassRegistration classes[] = {
      Entry<TestNode>(),
      Entry<TestLeaf>(),
      Entry<TestValue>(),
      Entry<TestNamed>(),
  };
  *count = std::size(classes);
  return classes;
}

// Foundation classes are registered before the test classes; UnregisterTestPersistClasses undoes
// this in the reverse order.
void RegisterTestPersistClasses() {
  RWRegisterFoundationClasses();
  std::size_t count = 0;
  const RWClassRegistration* classes = TestPersistClasses(&count);
  RWRegisterClasses(classes, count);
}

void UnregisterTestPersistClasses() {
  std::size_t count = 0;
  const RWClassRegistration* classes = TestPersistClasses(&count);
  RWUnregisterClasses(classes, count);
  RWUnregisterFoundationClasses();
}

namespace vel::test {

// "?" covers a value outside the four enumerators.
const char* CarrierName(Carrier carrier) {
  switch (carrier) {
    case Carrier::kPortable:
      return "portable";
    case Carrier::kBinary:
      return "binary";
    case Carrier::kByteOrder:
      return "byte-order";
    case Carrier::kFile:
      return "file";
  }
  return "?";
}

namespace {

Bytes BytesOf(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

Bytes ReadFileBytes(const std::string& path) {
  return FileBytes(path).value_or(Bytes());
}

void WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A read-only stream buffer over bytes that stay where they are: a restore reads them without a
// copy made first.
class MemoryInBuffer : public std::streambuf {
 public:
  // The get area points straight at the caller's bytes, so those bytes must outlive every stream
  // reading from this buffer.
  explicit MemoryInBuffer(std::span<const std::uint8_t> bytes) {
    // The get area is only read; streambuf wants it as char*.
    char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(begin, begin, begin + bytes.size());
  }
};

// Runs `restore` over a virtual input stream of the carrier's format holding `bytes`.
template <typename Restore>
Restored WithInStream(Carrier carrier, std::span<const std::uint8_t> bytes, Restore restore) {
  // `failed` reflects the stream's state after the restore. kFile runs nothing and returns a
  // default Restored; file restores go through WithFile instead.
  MemoryInBuffer buffer(bytes);
  Restored result;
  auto run = [&](RWVirtualInStream& stream) {
    result.object = restore(stream);
    result.failed = stream.Good() == 0;
  };
  switch (carrier) {
    case Carrier::kPortable: {
      RWPortableInStream stream(&buffer);
      run(stream);
      break;
    }
    case Carrier::kBinary: {
      RWBinaryInStream stream(&buffer);
      run(stream);
      break;
    }
    case Carrier::kByteOrder: {
      RWByteOrderInStream stream(&buffer);
      run(stream);
      break;
    }
    case Carrier::kFile:
      break;
  }
  return result;
}

// A file of this thread's folder for the file carrier, the folder made at its first use and removed
// with the thread: a carrier file costs an open, not a folder made and removed. A process forked
// from this one (a death test) makes a folder of its own and leaves this one be.
std::string CarrierFile(const char* name) {
  // A per-thread TempDir. In a forked child, the destructor releases the inherited pointer instead
  // of deleting it, so the child never removes the parent's folder.
  struct Folder {
    Folder() = default;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
      if (owner != ::getpid()) {
        (void)dir.release();  // the parent's folder, in a forked child
      }
    }
    pid_t owner = 0;
    std::unique_ptr<TempDir> dir;
  };
  thread_local Folder folder;
  // After a fork, the inherited TempDir is released without being deleted, and this pid gets a
  // folder of its own.
  if (folder.dir == nullptr || folder.owner != ::getpid()) {
    (void)folder.dir.release();
    folder.dir = std::make_unique<TempDir>();
    folder.owner = ::getpid();
  }
  // The same name in the same thread always maps to the same file, so each call overwrites the
  // last one's bytes.
  return folder.dir->File(name);
}

// Runs `restore` over the file at `path` opened for reading.
template <typename Restore>
Restored WithFileAt(const std::string& path, Restore restore) {
  // The file is opened with "rb". Hitting end of file during the restore counts as a failure, just
  // like a file error.
  RWBinaryFile file(path.c_str(), "rb");
  Restored result;
  result.object = restore(file);
  result.failed = file.Eof() || file.Error();
  return result;
}

template <typename Restore>
Restored WithFile(std::span<const std::uint8_t> bytes, Restore restore) {
  const std::string path = CarrierFile("restore.bin");
  WriteFileBytes(path, bytes);
  return WithFileAt(path, restore);
}

// Runs `save` over a new file at `path`; true when the file failed.
template <typename Save>
bool SaveIntoFile(const std::string& path, Save save) {
  // "wb+" creates or truncates the file, so earlier bytes at `path` never survive into the result.
  RWBinaryFile file(path.c_str(), "wb+");
  save(file);
  return file.Error();
}

// Runs `save` over a new file at `path` and returns the bytes it wrote, and in `failed` (when
// given) whether the file failed.
template <typename Save>
Bytes SaveToFile(const std::string& path, Save save, bool* failed = nullptr) {
  const bool bad = SaveIntoFile(path, save);
  if (failed != nullptr) {
    *failed = bad;
  }
  // The RWBinaryFile from SaveIntoFile has already been destroyed by this point, so the bytes are
  // read back from the file on disk.
  return ReadFileBytes(path);
}

// Runs `save` over a fresh carrier of the given kind and returns the bytes it wrote, and in
// `failed` (when given) whether the carrier failed. The byte-order stream writes the host's order.
template <typename Save>
Bytes SaveWith(Carrier carrier, Save save, bool* failed = nullptr) {
  if (carrier == Carrier::kFile) {
    return SaveToFile(CarrierFile("save.bin"), save, failed);
  }
  bool bad = false;
  // Output-only string buffer. Its contents become the returned bytes once the stream below has
  // been destroyed at the end of its case.
  std::stringbuf buffer(std::ios::out);
  auto run = [&](RWVirtualOutStream& stream) {
    save(stream);
    bad = stream.Good() == 0;
  };
  switch (carrier) {
    case Carrier::kPortable: {
      RWPortableOutStream stream(&buffer);
      run(stream);
      break;
    }
    case Carrier::kBinary: {
      RWBinaryOutStream stream(&buffer);
      run(stream);
      break;
    }
    case Carrier::kByteOrder: {
      RWByteOrderOutStream stream(&buffer, 2);
      run(stream);
      break;
    }
    case Carrier::kFile:
      break;
  }
  if (failed != nullptr) {
    *failed = bad;
  }
  return BytesOf(buffer.str());
}

}  // namespace

Bytes SaveGraph(Carrier carrier, const RWCollectable* root, bool* failed) {
  // The generic lambda works for both carrier types: RWBinaryFile for kFile, RWVirtualOutStream
  // for the others.
  return SaveWith(
      carrier, [root](auto& carrier_object) { carrier_object << root; }, failed);
}

Bytes SaveContentsOf(Carrier carrier, const RWCollectable& object) {
  return SaveWith(carrier,
                  [&object](auto& carrier_object) { object.SaveContents(carrier_object); });
}

Restored RestoreGraph(Carrier carrier, const Bytes& bytes, RWCollectable* expected) {
  return RestoreGraph(carrier, std::span<const std::uint8_t>(bytes), expected);
}

// The pointer starts out as `expected` and is handed to operator>>. The returned object is
// whatever pointer the operator leaves behind.
Restored RestoreGraph(Carrier carrier, std::span<const std::uint8_t> bytes,
                      RWCollectable* expected) {
  if (carrier == Carrier::kFile) {
    return WithFile(bytes, [expected](RWBinaryFile& file) {
      RWCollectable* object = expected;
      file >> object;
      return object;
    });
  }
  return WithInStream(carrier, bytes, [expected](RWVirtualInStream& stream) {
    RWCollectable* object = expected;
    stream >> object;
    return object;
  });
}

Restored RestoreInto(Carrier carrier, const Bytes& bytes, RWCollectable& object) {
  return RestoreInto(carrier, std::span<const std::uint8_t>(bytes), object);
}

Restored RestoreInto(Carrier carrier, std::span<const std::uint8_t> bytes, RWCollectable& object) {
  if (carrier == Carrier::kFile) {
    return WithFile(bytes, [&object](RWBinaryFile& file) { return file >> object; });
  }
  return WithInStream(carrier, bytes,
                      [&object](RWVirtualInStream& stream) { return stream >> object; });
}

// dir_.File is called in the initializer list, so dir_ must be declared before graph_ and saved_
// for it to exist at that point.
FileCuts::FileCuts(const Bytes& bytes)
    : graph_(dir_.File("graph.bin")), saved_(dir_.File("saved.bin")) {
  WriteFileBytes(graph_, bytes);
}

// resize_file keeps the first `length` bytes, e.g. CutTo(10) on a 40-byte graph leaves bytes 0 to
// 9, so a restore can be tried on a truncated file.
void FileCuts::CutTo(std::size_t length) {
  std::filesystem::resize_file(graph_, length);
}

Restored FileCuts::RestoreGraph(RWCollectable* expected) const {
  return WithFileAt(graph_, [expected](RWBinaryFile& file) {
    RWCollectable* object = expected;
    file >> object;
    return object;
  });
}

Restored FileCuts::RestoreInto(RWCollectable& object) const {
  return WithFileAt(graph_, [&object](RWBinaryFile& file) { return file >> object; });
}

// Writes to saved_, a different file from graph_, so the graph under test stays as it was; a file
// error is ignored.
void FileCuts::SaveGraph(const RWCollectable* root) const {
  (void)SaveIntoFile(saved_, [root](RWBinaryFile& file) { file << root; });
}

// Calls RestoreContents directly, with no object header read first, and reports `object` itself as
// the result.
Restored RestoreContentsOf(Carrier carrier, const Bytes& bytes, RWCollectable& object) {
  auto restore = [&object](auto& carrier_object) {
    object.RestoreContents(carrier_object);
    return &object;
  };
  if (carrier == Carrier::kFile) {
    return WithFile(bytes, restore);
  }
  return WithInStream(carrier, bytes, restore);
}

namespace {

class Describer {
 public:
  // Objects are numbered in the order they are first met, and a repeat prints as @n. For example,
  // a node holding the same leaf twice prints "Node#1(5,Leaf#2,@2,null)".
  std::string Describe(const RWCollectable* object) {
    if (object == nullptr) {
      return "null";
    }
    auto seen = numbers_.find(object);
    if (seen != numbers_.end()) {
      return "@" + std::to_string(seen->second);
    }
    const int number = next_++;
    numbers_[object] = number;
    const std::string tag = "#" + std::to_string(number);
    // TestNamed is tried before TestValue, so an object that is both is shown as Named.
    if (const auto* named = dynamic_cast<const TestNamed*>(object)) {
      return "Named" + tag + "(" + std::to_string(named->Value()) + ")";
    }
    if (const auto* value = dynamic_cast<const TestValue*>(object)) {
      return "Value" + tag + "(" + std::to_string(value->Value()) + ")";
    }
    if (dynamic_cast<const TestLeaf*>(object) != nullptr) {
      return "Leaf" + tag;
    }
    if (const auto* node = dynamic_cast<const TestNode*>(object)) {
      std::string text = "Node" + tag + "(" + std::to_string(node->Value());
      for (int i = 0; i < 3; ++i) {
        text += "," + Describe(node->Child(i));
      }
      return text + ")";
    }
    if (const auto* association = dynamic_cast<const RWCollectableAssociation*>(object)) {
      std::string text =
          association->IsA() == kRWCollectableIDAssociationClassId ? "IDAssoc" : "Assoc";
      return text + tag + "(" + Describe(association->Key()) + "=>" +
             Describe(association->Value()) + ")";
    }
    if (const auto* collection = dynamic_cast<const RWCollectionBase*>(object)) {
      std::string text = "Collection" + std::to_string(collection->IsA()) + tag + "{";
      // Hash tables are routed to DescribeHashed so the text does not depend on Apply's order.
      if (dynamic_cast<const RWHashTable*>(collection) != nullptr) {
        return text + DescribeHashed(*collection) + "}";
      }
      std::vector<std::string> members;
      Walk walk{this, &members};
      collection->Apply(DescribeMember, &walk);
      for (const std::string& member : members) {
        text += member + ";";
      }
      return text + "}";
    }
    return "Object" + std::to_string(object->IsA()) + tag;
  }

 private:
  struct Walk {
    Describer* describer;
    std::vector<std::string>* members;
  };

  static void Gather(RWCollectable* item, void* client_data) {
    static_cast<std::vector<const RWCollectable*>*>(client_data)->push_back(item);
  }

  // Members in an order that does not follow addresses: each distinct member by its own
  // description (or its number when it was met before) and how often it is held, sorted. Members
  // met here first are numbered in that order.
  std::string DescribeHashed(const RWCollectionBase& collection) {
    std::vector<const RWCollectable*> members;
    collection.Apply(Gather, &members);
    std::vector<std::pair<std::string, const RWCollectable*>> distinct;
    for (const RWCollectable* member : members) {
      if (std::none_of(distinct.begin(), distinct.end(),
                       [member](const auto& d) { return d.second == member; })) {
        const auto seen = numbers_.find(member);
        std::string key = seen != numbers_.end() ? "@" + std::to_string(seen->second)
                                                 : Describer().Describe(member);
        key += "x" + std::to_string(std::count(members.begin(), members.end(), member));
        distinct.emplace_back(std::move(key), member);
      }
    }
    // For example, "Value#1(1)x1" sorts before "Value#1(3)x2", so the member with value 1 is
    // numbered first.
    std::sort(distinct.begin(), distinct.end());
    std::string text;
    for (const auto& [key, member] : distinct) {
      // Numbers are handed out only after sorting, so later @n references do not depend on the
      // hash order.
      if (numbers_.count(member) == 0) {
        numbers_[member] = next_++;
      }
      text += key + ";";
    }
    return text;
  }

  static void DescribeMember(RWCollectable* item, void* client_data) {
    auto* walk = static_cast<Walk*>(client_data);
    walk->members->push_back(walk->describer->Describe(item));
  }

  std::map<const RWCollectable*, int> numbers_;
  int next_ = 1;
};

// Walks the graph depth-first and records each reachable object once, so a shared or cyclic object
// is deleted only once.
class Collector {
 public:
  void Visit(RWCollectable* object) {
    if (object == nullptr || !seen_.insert(object).second) {
      return;
    }
    order_.push_back(object);
    if (auto* node = dynamic_cast<TestNode*>(object)) {
      for (int i = 0; i < 3; ++i) {
        Visit(node->Child(i));
      }
    } else if (auto* association = dynamic_cast<RWCollectableAssociation*>(object)) {
      Visit(association->Key());
      Visit(association->Value());
    } else if (auto* dictionary = dynamic_cast<RWBTreeDictionary*>(object)) {
      dictionary->Apply(VisitDictionaryPair, this);
    } else if (auto* collection = dynamic_cast<RWCollectionBase*>(object)) {
      collection->Apply(VisitMember, this);
    }
  }

  // Deletion follows visit order, so a container is deleted before its members; objects the
  // dictionary deletes itself are skipped.
  void DeleteAll() {
    for (RWCollectable* object : order_) {
      if (owned_.count(object) == 0) {
        delete object;
      }
    }
  }

 private:
  static void VisitMember(RWCollectable* item, void* client_data) {
    static_cast<Collector*>(client_data)->Visit(item);
  }

  // The dictionary deletes its associations itself.
  static void VisitDictionaryPair(RWCollectable* item, void* client_data) {
    auto* collector = static_cast<Collector*>(client_data);
    collector->owned_.insert(item);
    collector->Visit(item);
  }

  std::unordered_set<const RWCollectable*> seen_;
  std::unordered_set<const RWCollectable*> owned_;
  std::vector<RWCollectable*> order_;
};

}  // namespace

std::string Describe(const RWCollectable* root) {
  Describer describer;
  return describer.Describe(root);
}

void DeleteGraph(RWCollectable* root) {
  Collector collector;
  collector.Visit(root);
  collector.DeleteAll();
}

// Builds hand-made carrier bytes from a list of items. For kFile, a 0x8888 magic is written before
// the first tag unless a kMagic item came first, and kOpen and kClose write nothing. The stream
// carriers prefix a new object with ':' and a reference with '@', write braces for kOpen and
// kClose, and skip kMagic.
Bytes WriteItems(Carrier carrier, const std::vector<Item>& items) {
  if (carrier == Carrier::kFile) {
    TempDir dir;
    const std::string path = dir.File("items.bin");
    {
      RWBinaryFile file(path.c_str(), "wb+");
      bool magic = false;
      auto magic_first = [&file, &magic] {
        if (!magic) {
          (void)file.Write(0x8888u);
          magic = true;
        }
      };
      for (const Item& item : items) {
        switch (item.kind) {
          // Writes the given value as the magic and suppresses the default one, e.g. an item of
          // 0x1234 makes that the file's first word.
          case Item::kMagic:
            (void)file.Write(static_cast<unsigned int>(item.value));
            magic = true;
            break;
          case Item::kNew:
            magic_first();
            (void)file.Write(static_cast<unsigned short>(item.value));
            break;
          case Item::kNewName:
            magic_first();
            (void)file.Write(static_cast<unsigned short>(0x888F));
            (void)RWCString(item.name).SaveOn(file);
            break;
          case Item::kKnownName:
            magic_first();
            (void)file.Write(static_cast<unsigned short>(0x888E));
            (void)file.Write(item.value);
            break;
          case Item::kRef:
            magic_first();
            (void)file.Write(static_cast<unsigned short>(0xFFFF));
            (void)file.Write(item.value);
            break;
          case Item::kInt:
            (void)file.Write(item.value);
            break;
          case Item::kChar:
            (void)file.Write(static_cast<char>(item.value));
            break;
          case Item::kOpen:
          case Item::kClose:
            break;
        }
      }
    }
    // The RWBinaryFile's block has ended by now, and the TempDir still exists until the return
    // statement finishes.
    return ReadFileBytes(path);
  }
  std::stringbuf buffer(std::ios::out);
  auto run = [&items](RWVirtualOutStream& out) {
    for (const Item& item : items) {
      switch (item.kind) {
        case Item::kNew:
          out.Put(':');
          out.Put(static_cast<unsigned short>(item.value));
          break;
        case Item::kNewName:
          out.Put(':');
          out.Put(static_cast<unsigned short>(0x888F));
          RWCString(item.name).SaveOn(out);
          break;
        case Item::kKnownName:
          out.Put(':');
          out.Put(static_cast<unsigned short>(0x888E));
          out.Put(item.value);
          break;
        case Item::kRef:
          out.Put('@');
          out.Put(item.value);
          break;
        case Item::kOpen:
          out.Put('{');
          break;
        case Item::kClose:
          out.Put('}');
          break;
        case Item::kInt:
          out.Put(item.value);
          break;
        case Item::kChar:
          out.Put(static_cast<char>(item.value));
          break;
        case Item::kMagic:
          break;
      }
    }
  };
  switch (carrier) {
    case Carrier::kPortable: {
      RWPortableOutStream out(&buffer);
      run(out);
      break;
    }
    case Carrier::kBinary: {
      RWBinaryOutStream out(&buffer);
      run(out);
      break;
    }
    case Carrier::kByteOrder: {
      RWByteOrderOutStream out(&buffer, 2);
      run(out);
      break;
    }
    case Carrier::kFile:
      break;
  }
  return BytesOf(buffer.str());
}

}  // namespace vel::test
