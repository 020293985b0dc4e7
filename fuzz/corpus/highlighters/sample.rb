#!/usr/bin/env ruby
# frozen_string_literal: true
require 'set'
module Tools
  class Counter < Base
    attr_reader :count
    def initialize(items = [])
      @count = items.size / 2
      @re = %r{a/b}i
      $stdout.puts "#{@count} items: #{items.map { |i| i * 2 }}"
    end
  end
end
text = <<~HEREDOC
  indented #{1 + 1}
HEREDOC
=begin
block comment
=end
puts :symbol, %w[a b], ?c
