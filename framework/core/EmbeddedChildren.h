// Restoring the child list that a composite command or graphic embeds, with the kind its children
// must be.
#pragma once

#include "rw/RWDefs.h"

class MPersistentComposite;
class RWBinaryFile;
class RWVirtualInStream;

namespace vel {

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
