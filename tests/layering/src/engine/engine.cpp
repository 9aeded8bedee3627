// A resident engine file that reaches into the application layer and Qt: two offending includes.
#include <QString>

#include "app/recognition/engine_config.h"
#include "core/engine_protocol.h"
