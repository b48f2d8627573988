// SignatureLine.h - a signature line, VML (o:signatureline in a shape) or DrawingML
// (a15:signatureLine in a picture's extension), into the frame and payload being read: the
// object becomes kind 32792 with its signature text as title.
#pragma once

#include <string>

namespace ql {

class CWpxImporter;

// The settings while the attributes are read.
struct SignatureLineData {
  std::u16string suggestedSigner;
  std::u16string suggestedSigner2;
  std::u16string suggestedSignerEmail;
  std::u16string additionalXml;
  unsigned char isSignatureLine = 0;
};

// The signature text: signer, TAB, second line, TAB, additional XML, TAB, e-mail, TAB, TAB.
// A TAB inside a text becomes a space: the text is split at every TAB on the way back.
std::u16string BuildSignatureText(const SignatureLineData& data);

// The attributes of the element being dispatched.
void ReadSignatureLine(CWpxImporter& importer);
// Child handler of the signature-line extension: a15:signatureLine.
void SignatureLineExtensionHandler(CWpxImporter& importer);

}  // namespace ql
