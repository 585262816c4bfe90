// The child list that a composite command or graphic embeds: taking in and restoring children of
// the kind they must be.
#pragma once

#include "rw/RWDefs.h"

class GBaseObject;
class MPersistentComposite;
class RWBinaryFile;
class RWVirtualInStream;

namespace vel {

// Where a child goes in the embedded list.
enum class ChildPlace { kAppend, kPrepend };

// Adds `object` to `children` at `place` when it is a kind of `child_kind` (or null, which the
// list ignores); anything else is destroyed, unless a counted reference holds it or the list
// already holds it, and nothing is added.
void AddChildOfKind(MPersistentComposite& children,
                    GBaseObject* object,
                    RWClassID child_kind,
                    ChildPlace place);

// Reads the next object record of the carrier into `children`: the record must fill the embedded
// list itself (a reference or another class is damaged data), and every child must be of kind
// `child_kind`. Otherwise the list is cleared and the carrier fails.
void RestoreEmbeddedChildren(RWVirtualInStream& stream,
                             MPersistentComposite& children,
                             RWClassID child_kind);
void RestoreEmbeddedChildren(RWBinaryFile& file,
                             MPersistentComposite& children,
                             RWClassID child_kind);

}  // namespace vel
