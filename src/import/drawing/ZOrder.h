// ZOrder.h - stacking ranks of a run of blocks' frames (behind the text below those in
// front) and the fit of an object that moves with the text in a header or footer.
#pragma once

#include <memory>
#include <vector>

namespace ql {

class CFIShape;
class CWpxImporter;

// Every frame of the list that is not dropped, each group followed by its descendants
// (parents before children, in document order), appended to out.
void CollectFrames(const std::vector<std::shared_ptr<CFIShape>>& frames, std::vector<CFIShape*>* out);

// False when the frame is dropped or is dropped now: a header or footer frame that moves with
// the text and is taller than half its page. Outside this filter's own documents a header or
// footer frame is given wrap mode 3 (none) on the way.
bool CheckHeaderFooterObjectFits(CWpxImporter& importer, CFIShape* frame);

}  // namespace ql
