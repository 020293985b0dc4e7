# Operator method names, operator symbols and singleton classes
class Vector
  class <<self
    attr_reader :origin
  end
  def /(other)
    Vector.new(x / other, y / other)
  end
  def <=>(other)
    size <=> other.size
  end
  def [](index) = @items[index]
  def %(n); @x % n; end
end
OPERATORS = [:+, :-, :*, :/, :%, :==, :<=>, :[], :[]=, :<<, :!]
total = list.map(&:size).inject(:+)
sign = y > 0 ? 1 : -1
pattern = /a:b/
puts "still code after"
