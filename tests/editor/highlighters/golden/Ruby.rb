#!/usr/bin/env ruby
# Order processing
require 'json'
require_relative "lib/helpers"

=begin
Processes the orders of a day.
  def not_code; end
=end

module Shop
  TAX = 0.19
  MASK = 0xFF_FF

  class Order
    attr_accessor :id, :items
    include Comparable

    def initialize(id, items = [])
      @id = id
      @items = items
      @@count ||= 0
      $stdout.sync = true
    end

    def valid?
      !@items.empty? && @id.to_s =~ /\A[A-Z]\d+\z/i
    end

    def total
      @items.sum { |item| item[:price] * (1 + TAX) } / 2
    end

    def summary
      kinds = %w(book music film)
      names = %i[small large]
      note = %q(single 'quoted' text)
      "Order #{@id}: #{@items.map { |i| "#{i[:name]}" }.join(", ")} of #{kinds.size}"
    end

    def report
      header = <<~TEXT
        Order:  #{@id}
        Total:  #{format('%.2f', total)}
      TEXT
      footer = <<-'RAW' + <<EOS
        No #{interpolation} here
        RAW
plain body
EOS
      header + footer
    end

    def long_text
      "a string over
      two lines"
    end
  end
end

orders = [Shop::Order.new("A1", [{ name: "pen", price: 1.5 }])]
orders.each do |order|
  puts order.summary if order.valid? && order.total > 1_000
  print ?a, :symbol, :"quoted symbol", x ? 1 : 2
end
ratio = 10 / 3 % 2
half = (ratio + 1) /2
names = split /,\s*/
count = size /2
raise ArgumentError, "bad" unless defined?(orders)
__END__
data that is not code: def x; end
