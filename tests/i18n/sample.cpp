// The texts of the translation check's own test: one marked for a later lookup, one looked up.
#include <QCoreApplication>

#include "core/translatable.h"

class Sample {
  Q_DECLARE_TR_FUNCTIONS(Sample)
};

const char* const marked = SAYLOOM_TR_NOOP("Sample", "표시해 둔 글");

QString shown() { return Sample::tr("보이는 글"); }
