// Registration of the render module's own persistent classes with the class factory, made by the
// module's start-up list (after the foundation and framework classes) and removed at its exit.
#pragma once

#include <cstddef>

#include "rw/RWFactory.h"

const RWClassRegistration* GRenderModuleClasses(std::size_t* count);
void GRegisterRenderModuleClasses();
void GUnregisterRenderModuleClasses();
