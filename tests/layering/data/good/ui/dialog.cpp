#include "icon/icon.h"
#include "fields/field_rule.h"
#include "ui/icon/icon.h"

#include <QWidget>
