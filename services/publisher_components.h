#pragma once
// The publisher's components that scene files may name, with the fields a scene may set.

namespace cf {
class ComponentRegistry;
}

namespace Vantora {

void registerPublisherComponents(cf::ComponentRegistry& registry);

}  // namespace Vantora
